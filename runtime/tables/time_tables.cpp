// Time tables.
#include "time_tables.h"

#include <cmath>

#include "akima_spline.h"
#include "core/time_event_registration.h"
#include "modellib/guarded_math.h"
#include "table_messages.h"
#include "table_registry.h"

namespace {

// A time point counts as reached within this relative tolerance.
constexpr double kRelativeTolerance = 1e-6;
// A period wrap starts one period below its estimate and steps up; a few
// steps absorb rounding, the bound keeps a period below the resolution of
// time from looping.
constexpr int kMaxWrapSteps = 8;

double x(const QrvTable& t, int r) { return qrvTableElement(t, r, 1); }
double y(const QrvTable& t, int r, int column) { return qrvTableElement(t, r, column); }
double below(double v) { return v - kRelativeTolerance * std::fabs(v); }
double firstTime(const QrvTable& t) { return x(t, 1); }
double lastTime(const QrvTable& t) { return x(t, t.dims[0]); }

// A periodic table needs a period: one whose time points all coincide
// would register an event at the current time on every event call, so it
// holds the value after its last point and registers no event.
bool repeats(const QrvTable& t)
{
    return t.extrapolation == TablePeriodic && lastTime(t) > firstTime(t);
}
bool periodWithoutLength(const QrvTable& t)
{
    return t.extrapolation == TablePeriodic && !(lastTime(t) > firstTime(t));
}

// The interval from i on, moved forward over every time point reached at
// table time tRel.
int advance(const QrvTable& t, int i, double tRel)
{
    const int nrow = t.dims[0];
    if (periodWithoutLength(t)) return nrow - 1;
    const double margin = repeats(t) ? kRelativeTolerance * (lastTime(t) - firstTime(t)) : 0.0;
    if (i < 1) i = 1;
    if (i > nrow - 1) i = nrow - 1;
    while (i < nrow - 1 && below(x(t, i + 1)) - margin <= tRel) ++i;
    return i;
}

// The last time point is passed once it is reached, as the interval search
// reaches it: with the strict test a table ending at table time 0 (where
// the tolerance is 0) would, right at its end, register an event at the
// current time and go on along its last interval instead of holding.
bool pastLast(const QrvTable& t, double tRel) { return tRel >= below(lastTime(t)); }

// The event that the table needs next, and where its time lies.
void setEvents(QrvTable& t, double tRel, int i)
{
    const double tFirst = firstTime(t);
    switch (t.extrapolation) {
    case TableHoldEnds:
        if (tRel < below(tFirst)) {
            registerTimeEvent(t.periodOffset + tFirst);
            t.eventState = TimeBeforeFirstHeld;
        } else if (pastLast(t, tRel)) {
            t.eventState = TimeAfterLastHeld;
        } else {
            registerTimeEvent(t.periodOffset + x(t, i + 1));
            t.eventState = TimeWithinPoints;
        }
        break;
    case TableLinearEnds:
        if (!pastLast(t, tRel)) registerTimeEvent(t.periodOffset + x(t, i + 1));
        break;
    default:  // TablePeriodic
        if (repeats(t)) registerTimeEvent(t.periodOffset + x(t, i + 1));
        break;
    }
}

const char* nameOf(const QrvTable& t) { return shownTableName(t.tableName); }

// The id, kind and column checks of a time-table evaluation.
QrvTable& checkedTimeTable(QrvTable* table, int column)
{
    QrvTable& t = *table;
    if (t.nipo != TableTime)
        tableFailure("Table \"%s(%d,%d)\" is not defined for time-interpolation\n"
                     "(table defined for %dD-interpolation).\n",
                     nameOf(t), t.dims[0], t.dims[1], t.nipo);
    if (column < 2 || column > t.dims[1])
        tableFailure("Table \"%s(%d,%d)\" is used for time-interpolation\n"
                     "in column %d, which is out of range.\n",
                     nameOf(t), t.dims[0], t.dims[1], column);
    return t;
}

// The value on interval i (rows i and i + 1) at table time s.
double intervalValue(const QrvTable& t, int i, int column, double s)
{
    if (t.nipoType == TableSpline) {
        double c[4];
        const double x0 =
            qrvTableSplineCoefficients(c, t.data, i + 1, column, t.colWise, t.dims[0], t.dims[1]);
        const double d = s - x0;
        return c[0] + d * (c[1] + d * (c[2] + d * c[3]));
    }
    const double xa = x(t, i), xb = x(t, i + 1);
    const double ya = y(t, i, column), yb = y(t, i + 1, column);
    return (yb - ya) * (s - xa) / (xb - xa) + ya;
}

}  // namespace

int qrvTableTimeInit(double /*time*/, double startTime, int nipoType, int extrapolation,
                     const char* tableName, const char* fileName, const double* table, int nrow,
                     int ncol, int colWise)
{
    const int id = static_cast<int>(
        qrvTableInit(TableTime, nipoType, tableName, fileName, table, nrow, ncol, colWise));
    QrvTable& t = qrvTables[id];
    if (extrapolation < TableHoldEnds || extrapolation > TablePeriodic)
        tableFailure("Extrapolation argument for table \"%s(%d,%d)\"\n"
                     "is %d, which is wrong (should be 0, 1 or 2).\n",
                     nameOf(t), nrow, ncol, extrapolation);
    t.extrapolation = extrapolation;
    t.startTime = startTime;
    t.hint[0] = 1;
    t.eventState = TimeWithinPoints;

    const double t0 = getStartTime();
    if (repeats(t)) {
        const double period = lastTime(t) - firstTime(t);
        t.periodOffset = startTime + period * std::floor((t0 - startTime - firstTime(t)) / period);
    } else {
        t.periodOffset = startTime;
    }
    const double tRel = t0 - t.periodOffset;
    if (t0 < below(startTime)) {
        t.eventState = TimeBeforeStart;
        registerTimeEvent(startTime);
        return id;
    }
    if (t.dims[0] <= 1) return id;
    const int i = advance(t, 1, tRel);
    t.hint[0] = i;
    setEvents(t, tRel, i);
    return id;
}

double qrvTableTimeValueEvent(int id, int column, double time)
{
    QrvTable& t = checkedTimeTable(qrvTableCheckedIndex(id), column);
    const int nrow = t.dims[0];
    double tRel = time - t.periodOffset;
    if (isEventPhase()) {
        if (time < below(t.startTime)) {
            registerTimeEvent(t.startTime);
            return 0.0;
        }
        // Cleared before a table of one row returns too, so that its value
        // after the start time is its ordinate, not the 0 before the start.
        t.eventState = TimeWithinPoints;
        if (nrow <= 1) return y(t, 1, column);
        int i = t.hint[0];
        const double tFirst = firstTime(t), tLast = lastTime(t);
        if (repeats(t) && tRel >= below(tLast)) {
            const double period = tLast - tFirst;
            double offset =
                t.startTime + period * (std::floor((time - t.startTime - tFirst) / period) - 1.0);
            for (int k = 0; k < kMaxWrapSteps && time - offset >= below(tLast); ++k)
                offset += period;
            t.periodOffset = offset;
            tRel = time - offset;
            i = 1;
        }
        i = advance(t, i, tRel);
        t.hint[0] = i;
        setEvents(t, tRel, i);
    }

    if (t.eventState == TimeBeforeStart) return 0.0;
    if (t.eventState == TimeBeforeFirstHeld || nrow <= 1) return y(t, 1, column);
    if (t.eventState == TimeAfterLastHeld) return y(t, nrow, column);
    const int i = t.hint[0] < 1 ? 1 : (t.hint[0] > nrow - 1 ? nrow - 1 : t.hint[0]);
    // Two time points within the tolerance are a step: the value after it.
    if (!(below(x(t, i + 1)) > x(t, i))) return y(t, i + 1, column);
    return intervalValue(t, i, column, tRel);
}

double qrvTableTimeInitEvent(double time, double nipoType, const char* tableName,
                             const char* fileName, const double* table, int nrow, int ncol,
                             double colWise)
{
    const double id =
        qrvTableInit(TableTime, nipoType, tableName, fileName, table, nrow, ncol, colWise);
    QrvTable& t = qrvTables[static_cast<int>(id)];
    const int n = t.dims[0];
    int i = 1;
    while (i < n - 1 && time >= x(t, i + 1)) ++i;
    while (i > 1 && time < x(t, i)) --i;
    t.hint[0] = i;
    if (i < n - 1) registerTimeEvent(x(t, i + 1));
    return id;
}

double qrvTableTimeValue(double id, double columnValue, double time, int eventFlag)
{
    QrvTable* table = qrvTableChecked(id);
    const int column = qrvTableNearestInt(columnValue);
    QrvTable& t = checkedTimeTable(table, column);
    const int nrow = t.dims[0];
    if (nrow <= 1) return y(t, 1, column);
    int i = t.hint[0] < 1 ? 1 : (t.hint[0] > nrow - 1 ? nrow - 1 : t.hint[0]);
    if (eventFlag && i < nrow - 1) {
        if (below(x(t, i + 1)) > time) {
            registerTimeEvent(x(t, i + 1));
        } else {
            while (i < nrow - 1 && below(x(t, i + 1)) <= time) ++i;
            if (i < nrow - 1) registerTimeEvent(x(t, i + 1));
        }
    }
    t.hint[0] = i;
    const double xa = x(t, i), xb = x(t, i + 1);
    if (!(xa < xb))
        tableFailure("The values of the first column of table \"%s(%d,%d)\" are\n"
                     "NOT STRICT monotonically increasing because\n"
                     "   %s(%d,1) (=%23.15e) >=\n"
                     "   %s(%d,1) (=%23.15e).\n",
                     nameOf(t), nrow, t.dims[1], nameOf(t), i, xa, nameOf(t), i + 1, xb);
    return intervalValue(t, i, column, time);
}

double qrvTableFirstAbscissa(int id)
{
    if (id < 0 || id > lastTableId) {
        qrvTableIdRangeMessage(id);
        return 0.0;
    }
    return firstTime(qrvTables[id]);
}

double qrvTableLastAbscissa(int id)
{
    if (id < 0 || id > lastTableId) {
        qrvTableIdRangeMessage(id);
        return 0.0;
    }
    return lastTime(qrvTables[id]);
}
