// Evaluating registered tables allocates nothing: linear and spline, 1-D and
// 2-D, time tables in and outside the event phase. Registration may copy
// the names; the evaluations only read. malloc and friends are interposed
// in this executable.
#include <gtest/gtest.h>

#include <cmath>

#include "allocation_counter.h"
#include "core/block_state.h"
#include "core/time_event_registration.h"
#include "table_data.h"
#include "tables/grid_interpolation.h"
#include "tables/table_evaluation.h"
#include "tables/table_registry.h"
#include "tables/time_tables.h"

namespace {

TEST(TableAllocation, NoneWhileEvaluating)
{
    qrvTableReset();
    const TableData line = lineTable({0, 1, 2.5, 3, 4.5}, {{1, -2, 0.5, 3, 2}}, 0);
    const TableData grid =
        gridTable({0, 1, 2, 4}, {-1, 0, 2}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 4}, 1);
    const double linear = addTable(1, 0, line), spline = addTable(1, 1, line);
    const double bilinear = addTable(2, 0, grid), bicubic = addTable(2, 1, grid);
    startTime = 0.0;
    eventPhase = 1;
    const int timed = qrvTableTimeInit(0.0, 0.5, 1, 2, nullptr, nullptr, line.numbers.data(),
                                       line.nrow, line.ncol, 0);
    const double dims[] = {4, 3}, axes[] = {0, 1, 2, 4, -1, 0, 2};
    const double values[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 4}, du[] = {1, 1};

    allocationCountingStart();
    double sum = 0.0;
    for (int k = 0; k < 400; ++k) {
        const double u = -2.0 + 0.02 * k, u2 = 3.0 - 0.013 * k;
        sum += qrvTableValue1D(linear, 2, u) + qrvTableDer1D(spline, 2, u, 1.0);
        sum += qrvTableValue2D(bilinear, u, u2) + qrvTableDer2D(bicubic, u, u2, 1.0, -1.0);
        sum += qrvTableValue2D(bicubic, u, u2);
        const double point[] = {u, u2};
        sum += Interpolate(dims, 2, 1, axes, 7, 1, values, 12, 1, point, 2, 1);
        sum += InterpolateDerOnly(dims, 2, 1, axes, 7, 1, values, 12, 1, point, 2, 1, du);
        eventPhase = k % 5 == 0;
        if (eventPhase) nextTimeEvent = 1e37;
        sum += qrvTableTimeValueEvent(timed, 2, 0.05 * k);
    }
    const long allocations = allocationCountingStop();
    EXPECT_TRUE(std::isfinite(sum));
    EXPECT_EQ(0, allocations);
    eventPhase = 0;
    qrvTableReset();
}

}  // namespace
