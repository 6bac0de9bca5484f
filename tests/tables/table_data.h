// Tables built for tests: the numbers of a 1-D or 2-D table in either
// layout, and their registration.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "table_test_support.h"
#include "tables/table_registry.h"

// A table's numbers in either layout, kept alive for the registration.
struct TableData {
    std::vector<double> numbers;
    int nrow = 0, ncol = 0, colWise = 0;
};

// Rows of a 1-D table: x, then the ordinate columns.
inline TableData lineTable(const std::vector<double>& x,
                           const std::vector<std::vector<double>>& columns, int colWise)
{
    TableData t;
    t.nrow = static_cast<int>(x.size());
    t.ncol = static_cast<int>(columns.size()) + 1;
    t.colWise = colWise;
    t.numbers.resize(static_cast<std::size_t>(t.nrow * t.ncol));
    for (int r = 0; r < t.nrow; ++r)
        for (int c = 0; c < t.ncol; ++c) {
            const double v = c == 0 ? x[r] : columns[c - 1][r];
            t.numbers[colWise ? r + c * t.nrow : r * t.ncol + c] = v;
        }
    return t;
}

// A 2-D table: Y along the first row, X down the first column, Z row by row.
inline TableData gridTable(const std::vector<double>& X, const std::vector<double>& Y,
                           const std::vector<double>& Z, int colWise)
{
    TableData t;
    t.nrow = static_cast<int>(X.size()) + 1;
    t.ncol = static_cast<int>(Y.size()) + 1;
    t.colWise = colWise;
    t.numbers.assign(static_cast<std::size_t>(t.nrow * t.ncol), 0.0);
    for (int r = 0; r < t.nrow; ++r)
        for (int c = 0; c < t.ncol; ++c) {
            double v = 0.0;
            if (r == 0 && c > 0) v = Y[c - 1];
            if (c == 0 && r > 0) v = X[r - 1];
            if (r > 0 && c > 0) v = Z[(r - 1) * Y.size() + (c - 1)];
            t.numbers[colWise ? r + c * t.nrow : r * t.ncol + c] = v;
        }
    return t;
}

// Registers an array table and returns its id (-1 when registration failed).
// The registry points to the numbers, so they must outlive the table: a
// temporary is refused.
double addTable(int nipo, int nipoType, const TableData&& t) = delete;
inline double addTable(int nipo, int nipoType, const TableData& t)
{
    double id = -1;
    const Trapped trapped = runTrapped([&] {
        id = qrvTableInit(nipo, nipoType, nullptr, nullptr, t.numbers.data(), t.nrow, t.ncol,
                          t.colWise);
    });
    EXPECT_FALSE(trapped.trapped) << trapped.message;
    return trapped.trapped ? -1 : id;
}
