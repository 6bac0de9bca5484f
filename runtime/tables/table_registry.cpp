// The table registry: registration with its checks, the id check of the
// evaluation routines, the reset at initialisation and the printed list.
#include "table_registry.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "matfile/message_buffer.h"
#include "table_files.h"
#include "table_messages.h"
#include "user_tables.h"

// Keeps the registered tables in a fixed array whose index is the table's id; slots 0 to
// lastTableId are in use. A registration checks its codes, fetches the numbers from one of three
// sources, checks shape and order, and only then fills the next slot and raises lastTableId.
// Evaluation reaches a record through the id check, which relies on that counter. The reset frees
// the names, sets the counter back and releases the file cache, so records and file data end
// together.
constinit QrvTable qrvTables[QrvTableCapacity] = {};
constinit int lastTableId = -1;

namespace {

const char* const kShapeKinds[3] = {"time interpolation", "1D interpolation", "2D interpolation"};

void checkShape(int nipo, const char* name, int nrow, int ncol)
{
    // A 2-D table spends its first row on the second input's abscissae, so it needs one more row
    // to hold any values; the other kinds manage with a single row.
    const int minRows = nipo == Table2D ? 2 : 1;
    if (nrow < minRows || ncol < 2)
        tableFailure("Table matrix \"%s(%d,%d)\" does not have appropriate\ndimensions for %s.\n",
                     shownTableName(name), nrow, ncol, kShapeKinds[nipo]);
}

// The abscissae in the first column (from row first) and, for a 2-D table,
// in the first row (from column 2) must increase, strictly except in a time
// table. A NaN abscissa fails as well: no interval search can place it.
void checkOrder(int nipo, const char* tableName, const double* data, int colWise, int nrow,
                int ncol)
{
    const char* name = shownTableName(tableName);
    // Element (1,1) of a 2-D table is no abscissa and is left out. With nrow = 4 the pairs of rows
    // compared are 2-3 and 3-4.
    const int first = nipo == Table2D ? 2 : 1;
    for (int r = first; r < nrow; ++r) {
        const double a = qrvTableElement(data, colWise, nrow, ncol, r, 1);
        const double b = qrvTableElement(data, colWise, nrow, ncol, r + 1, 1);
        // Equal neighbours pass here, so times 0, 1, 1, 2 form a step at 1; the same column in a
        // 1-D table fails the test below. The condition is negated because a comparison with NaN
        // is false.
        if (nipo == TableTime && !(a <= b))
            tableFailure("The values of the first column of table \"%s(%d,%d)\" are\n"
                         "NOT monotonically increasing because\n"
                         "   %s(%d,1) (=%23.15e) >\n"
                         "   %s(%d,1) (=%23.15e).\n",
                         name, nrow, ncol, name, r, a, name, r + 1, b);
        if (nipo != TableTime && !(a < b))
            tableFailure("The values of the first column of table \"%s(%d,%d)\" are\n"
                         "NOT STRICT monotonically increasing because\n"
                         "   %s(%d,1) (=%23.15e) >=\n"
                         "   %s(%d,1) (=%23.15e).\n",
                         name, nrow, ncol, name, r, a, name, r + 1, b);
    }
    if (nipo != Table2D) return;
    for (int k = 2; k < ncol; ++k) {
        const double a = qrvTableElement(data, colWise, nrow, ncol, 1, k);
        const double b = qrvTableElement(data, colWise, nrow, ncol, 1, k + 1);
        if (!(a < b))
            tableFailure("The values of the first row of table \"%s(%d,%d)\" are\n"
                         "NOT STRICT monotonically increasing because\n"
                         "   %s(1,%d) (=%23.15e) >=\n"
                         "   %s(1,%d) (=%23.15e).\n",
                         name, nrow, ncol, name, k, a, name, k + 1, b);
    }
}

// A heap copy of a name (null stays null); false when out of memory.
bool copyName(const char* name, char** copy)
{
    *copy = nullptr;
    // An absent name counts as success, so the caller can take false to mean failed storage only.
    if (!name) return true;
    const std::size_t length = std::strlen(name);
    *copy = static_cast<char*>(std::malloc(length + 1));
    if (!*copy) return false;
    std::memcpy(*copy, name, length + 1);
    return true;
}

int shownLength(const char* name) { return static_cast<int>(std::strlen(shownTableName(name))); }

}  // namespace

int qrvTableNearestInt(double v)
{
    // NaN has to leave first: it would fail both limit tests below and reach the cast, which is
    // undefined for it.
    if (std::isnan(v)) return INT_MIN;
    // Adding half towards the sign and cutting the fraction gives 2.5 -> 3, 2.4 -> 2 and -2.5 ->
    // -3.
    const double r = v >= 0.0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5);
    // The limits are compared as doubles before the cast, because converting a value outside the
    // int range is undefined.
    if (r >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (r <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(r);
}

void qrvTableIdRangeMessage(int id)
{
    tableMessage("ID (= %d) of a table is not in the range 0 .. %d\n", id,
                 lastTableId < 0 ? 0 : lastTableId);
}

QrvTable* qrvTableCheckedIndex(int id)
{
    // In an empty registry lastTableId is -1, so this rejects every id, 0 included.
    if (id < 0 || id > lastTableId) {
        qrvTableIdRangeMessage(id);
        errorTrap(messageBuffer);
    }
    return &qrvTables[id];
}

QrvTable* qrvTableChecked(double id) { return qrvTableCheckedIndex(qrvTableNearestInt(id)); }

int qrvTableNameGiven(const char* name)
{
    if (!name || std::strcmp(name, "NoName") == 0) return 0;
    for (const char* c = name; *c; ++c)
        if (*c != ' ') return 1;
    return 0;
}

int qrvTableSource(const char* tableName, const char* fileName)
{
    // Blank names and "NoName" count as not given here, so model code can pass either one to
    // choose the array source.
    const bool table = qrvTableNameGiven(tableName), file = qrvTableNameGiven(fileName);
    if (table) return file ? TableFromFile : TableFromUsertab;
    if (file)
        tableFailure("The file name for a table (= \"%s\") is defined,\n"
                     "but not the corresponding table name (tableName).\n",
                     fileName);
    return TableFromArray;
}

double qrvTableInit(double nipoValue, double nipoTypeValue, const char* tableName,
                    const char* fileName, const double* table, int nrow, int ncol,
                    double colWiseValue)
{
    const int nipo = qrvTableNearestInt(nipoValue);
    const int nipoType = qrvTableNearestInt(nipoTypeValue);
    // Any value that rounds to something other than 0 means column by column; the record holds
    // exactly 0 or 1.
    int colWise = qrvTableNearestInt(colWiseValue) != 0 ? 1 : 0;
    if (nipo < TableTime || nipo > Table2D)
        tableFailure("Argument 1 (nipo=%d) of function \"qrvTableInit\"\n"
                     "has to be 0 (time-interpolation), 1 (1D-interpolation)\n"
                     "or 2 (2D-interpolation).\n",
                     nipo);
    if (nipoType < TableLinear || nipoType > TableSpline)
        tableFailure("Argument 2 (nipoType=%d) of function \"qrvTableInit\"\n"
                     "has to be 0 (linear) or 1 (spline).\n",
                     nipoType);
    // With 400 slots the ids run from 0 to 399, so a registration is refused once lastTableId is
    // 399.
    if (lastTableId >= QrvTableCapacity - 1)
        tableFailure("The maximum number of tables (= %d) is reached.\n"
                     "No more table memory is available\n",
                     QrvTableCapacity);
    const int id = lastTableId + 1;

    const double* data = table;
    switch (qrvTableSource(tableName, fileName)) {
    case TableFromUsertab: {
        // Zero dimensions make checkShape refuse the table if usertab leaves them unset.
        int dims[2] = {0, 0};
        usertab(tableName, nipo, dims, &colWise, &data);
        nrow = dims[0];
        ncol = dims[1];
        // User tables are read row by row, whatever usertab left in colWise.
        colWise = 0;
        break;
    }
    case TableFromFile: {
        int errorFlag = 0;
        TableFileNode* node = qrvTableLoadFile(fileName, &errorFlag);
        // The required type is what permits the cast to double below. Tables naming the same file
        // share its cached node.
        const AmatMatrix* matrix = qrvTableFindMatrix(node, tableName, doubleMatrix);
        // The record will point into the cache, so this address is good only until
        // tableFilesRelease.
        data = static_cast<const double*>(matrix->data);
        nrow = matrix->nrow;
        ncol = matrix->ncol;
        colWise = 1;
        break;
    }
    default:
        break;
    }

    // Shape, then data, then order: checkOrder reads elements through data and the dimensions, so
    // both must be known to be usable first.
    checkShape(nipo, tableName, nrow, ncol);
    if (!data)
        tableFailure("Table matrix \"%s(%d,%d)\" has no data.\n", shownTableName(tableName), nrow,
                     ncol);
    checkOrder(nipo, tableName, data, colWise, nrow, ncol);

    // The names are copied last, so that a failed registration leaves
    // nothing behind.
    char* tableCopy = nullptr;
    char* fileCopy = nullptr;
    // If the first copy fails the second is not tried, and a failed copy leaves null. Only
    // tableCopy can therefore hold storage on this path.
    if (!copyName(tableName, &tableCopy) || !copyName(fileName, &fileCopy)) {
        std::free(tableCopy);
        errorTrap("Simulator is unfortunately out of memory.");
    }

    // The slot's old names are overwritten without being freed; this leaks nothing because the
    // reset has already freed and cleared them.
    QrvTable& t = qrvTables[id];
    t.tableName = tableCopy;
    t.fileName = fileCopy;
    t.data = data;
    t.startTime = 0.0;
    t.periodOffset = 0.0;
    t.colWise = colWise;
    t.nipo = nipo;
    t.extrapolation = TableLinearEnds;
    t.nipoType = nipoType;
    t.eventState = TimeWithinPoints;
    t.dims[0] = nrow;
    t.dims[1] = ncol;
    t.dims[2] = 0;
    // Hints name the lower row or column of an interval. Abscissae of a 2-D table start at index
    // 2, those of the others at 1.
    const int hint = nipo == Table2D ? 2 : 1;
    t.hint[0] = t.hint[1] = t.hint[2] = hint;
    // Raised last, so the id becomes valid only once its record is complete.
    lastTableId = id;
    return id;
}

void qrvTableReset()
{
    for (int id = 0; id <= lastTableId; ++id) {
        std::free(qrvTables[id].tableName);
        std::free(qrvTables[id].fileName);
        qrvTables[id].tableName = nullptr;
        qrvTables[id].fileName = nullptr;
    }
    // From here no id passes the check, so no record is reachable through it once the file
    // matrices it may point to are released.
    lastTableId = -1;
    tableFilesRelease();
}

void qrvTablePrintList()
{
    int wT = 1, wF = 1;
    for (int id = 0; id <= lastTableId; ++id) {
        const int t = shownLength(qrvTables[id].tableName);
        const int f = shownLength(qrvTables[id].fileName);
        if (t > wT) wT = t;
        if (f > wF) wF = f;
    }
    const int label = static_cast<int>(std::strlen("file name"));
    if (wF < label) wF = label;

    // One buffer for the longest line: two names and two counts.
    const std::size_t capacity = static_cast<std::size_t>(wF) + wT + 40;
    // Beyond the two names a line needs at most 29 characters: three blanks, two brackets, a
    // comma, two counts of up to 11 characters each and the terminator. The 40 cover that.
    char* line = static_cast<char*>(std::malloc(capacity));
    const char* const unformatted = " ????";
    if (line && std::snprintf(line, capacity, " %-*s  table", wF, "file name") > 0)
        printLine(line);
    else
        printLine(unformatted);
    if (line) {
        // The header text is one blank, wF characters, two blanks and "table", wF + 8 in all. For
        // wF = 9 the rule is a blank and 16 underscores, with the newline at index 17.
        const int header = wF + 8;
        line[0] = ' ';
        for (int k = 1; k < header; ++k) line[k] = '_';
        line[header] = '\n';
        line[header + 1] = '\0';
        printLine(line);
    } else {
        printLine(unformatted);
    }
    for (int id = 0; id <= lastTableId; ++id) {
        const QrvTable& t = qrvTables[id];
        const int n = line ? std::snprintf(line, capacity, " %-*s  %-*s(%d,%d)", wF,
                                           shownTableName(t.fileName), wT,
                                           shownTableName(t.tableName), t.dims[0], t.dims[1])
                           : -1;
        // A negative or too large n means that the line failed or was cut; the placeholder then
        // keeps one printed line per table.
        printLine(n > 0 && static_cast<std::size_t>(n) < capacity ? line : unformatted);
    }
    printLine(" ");
    std::free(line);
}
