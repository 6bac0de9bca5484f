// The table registry: registration checks in their order, the sources, the
// id check, the reset and the printed list.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "table_test_support.h"
#include "tables/table_evaluation.h"
#include "tables/table_registry.h"
#include "tables/user_tables.h"

namespace {

// Used as a code, an abscissa and an id. Every ordered comparison with it is false, so a check
// that only looks for bad values by comparison would let it through.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Rows (0, 0), (1, 10), (2, 40), stored row by row.
const double kLine[] = {0, 0, 1, 10, 2, 40};

// The registry is global state (qrvTables, lastTableId), so the fixture empties it around each
// test. That is why the tests can expect literal ids: the first table after a reset gets id 0, and
// refused registrations use up no id.
class TableRegistry : public ::testing::Test {
protected:
    void SetUp() override { qrvTableReset(); }
    void TearDown() override { qrvTableReset(); }

    // Registers and returns the id; -1 when registration trapped.
    static int registerTable(double nipo, double nipoType, const char* tableName,
                             const char* fileName, const double* data, int nrow, int ncol,
                             double colWise, std::string* message = nullptr)
    {
        // A trapped call never reaches the assignment, so id keeps this value.
        double id = -1;
        Trapped t = runTrapped([&] {
            id = qrvTableInit(nipo, nipoType, tableName, fileName, data, nrow, ncol, colWise);
        });
        // Written on success as well, so a text left by an earlier call does not survive in the
        // caller's string.
        if (message) *message = t.message;
        return t.trapped ? -1 : static_cast<int>(id);
    }
};

TEST_F(TableRegistry, CodesAreRoundedHalvesAwayFromZero)
{
    std::string message;
    // 2.5 must become 3 to be refused. Rounding halves to even would give 2, a valid code, and the
    // call would register a table.
    EXPECT_EQ(-1, registerTable(2.5, 0, nullptr, nullptr, kLine, 3, 2, 0, &message));
    EXPECT_EQ("Argument 1 (nipo=3) of function \"qrvTableInit\"\n"
              "has to be 0 (time-interpolation), 1 (1D-interpolation)\n"
              "or 2 (2D-interpolation).\n",
              message);
    // Away from zero also holds below zero: -0.5 becomes -1 and is refused, while -0.4 further
    // down becomes 0 and is accepted.
    EXPECT_EQ(-1, registerTable(-0.5, 0, nullptr, nullptr, kLine, 3, 2, 0, &message));
    EXPECT_NE(std::string::npos, message.find("(nipo=-1)"));
    // NaN has no integer value; the text shows it as INT_MIN, the same result the id check gives
    // for a NaN id.
    EXPECT_EQ(-1, registerTable(kNaN, 0, nullptr, nullptr, kLine, 3, 2, 0, &message));
    EXPECT_NE(std::string::npos, message.find("(nipo=-2147483648)"));
    EXPECT_EQ(-1, registerTable(1, 1.5, nullptr, nullptr, kLine, 3, 2, 0, &message));
    EXPECT_EQ("Argument 2 (nipoType=2) of function \"qrvTableInit\"\n"
              "has to be 0 (linear) or 1 (spline).\n",
              message);
    // None of the four refused calls took a slot, so the next registration gets id 0.
    EXPECT_EQ(-1, lastTableId);

    EXPECT_EQ(0, registerTable(-0.4, 0.49, nullptr, nullptr, kLine, 3, 2, 0));
    EXPECT_EQ(0, qrvTables[0].nipo);
    EXPECT_EQ(0, qrvTables[0].nipoType);
    EXPECT_EQ(0, qrvTables[0].colWise);
    // Column by column for any non-zero layout code: (0, 1, 2 | 0, 10, 40).
    const double columns[] = {0, 1, 2, 0, 10, 40};
    // The layout code is reduced to a flag: 0.5 here and -7 below are both stored as 1.
    EXPECT_EQ(1, registerTable(1, 0, nullptr, nullptr, columns, 3, 2, 0.5));
    EXPECT_EQ(1, qrvTables[1].colWise);
    EXPECT_EQ(2, registerTable(1, 0, nullptr, nullptr, columns, 3, 2, -7));
    EXPECT_EQ(1, qrvTables[2].colWise);
    // Row and column count from 1. Column by column, element (3,2) lies at index (2-1)*3 + (3-1) =
    // 5, which holds 40.
    EXPECT_EQ(40.0, qrvTableElement(qrvTables[2], 3, 2));

    const QrvTable& t = qrvTables[1];
    EXPECT_EQ(1, t.nipo);
    EXPECT_EQ(1, t.extrapolation);
    EXPECT_EQ(0, t.eventState);
    EXPECT_EQ(0.0, t.startTime);
    EXPECT_EQ(0.0, t.periodOffset);
    EXPECT_EQ(3, t.dims[0]);
    EXPECT_EQ(2, t.dims[1]);
    EXPECT_EQ(0, t.dims[2]);
    EXPECT_EQ(1, t.hint[0]);
    // Because the record points into the caller's array, that array has to stay alive and
    // unchanged for as long as the table is evaluated.
    EXPECT_EQ(columns, t.data);  // the caller's numbers, not a copy
}

TEST_F(TableRegistry, ShapesPerKind)
{
    // Time and 1-D tables need at least one row and two columns, 2-D tables at least two of each.
    // The cases sit on both sides of these limits, with zero and negative row counts among them.
    struct Case {
        double nipo;
        int nrow, ncol;
        const char* kind;  // null: accepted
    } cases[] = {
        {1, 1, 2, nullptr},
        {0, 1, 2, nullptr},
        {2, 2, 2, nullptr},
        {0, 1, 1, "time interpolation"},
        {1, 3, 1, "1D interpolation"},
        {1, 0, 2, "1D interpolation"},
        {2, 1, 3, "2D interpolation"},
        {2, 3, 1, "2D interpolation"},
        {2, -2, 4, "2D interpolation"},
    };
    // Rising numbers read column by column, so the accepted shapes also pass the monotonicity
    // check that follows the shape check. For 2 by 2 the first column is 0, 1.
    const double data[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    for (const Case& c : cases) {
        std::string message;
        const int id =
            registerTable(c.nipo, 0, "NoName", nullptr, data, c.nrow, c.ncol, 1, &message);
        if (!c.kind) {
            EXPECT_GE(id, 0) << message;
            continue;
        }
        EXPECT_EQ(-1, id);
        EXPECT_EQ("Table matrix \"NoName(" + std::to_string(c.nrow) + "," + std::to_string(c.ncol) +
                      ")\" does not have appropriate\ndimensions for " + c.kind + ".\n",
                  message);
    }
}

TEST_F(TableRegistry, AbscissaeMustIncrease)
{
    std::string message;
    // Rows (0, 0), (1, 0), (1, 1), (2, 1) column by column.
    const double step[] = {0, 1, 1, 2, 0, 0, 1, 1};
    // Time tables (nipo 0) may repeat an abscissa, which describes a jump: here the value goes
    // from 0 to 1 at time 1. The same data is refused for 1-D, where the abscissae must increase
    // strictly.
    EXPECT_EQ(0, registerTable(0, 0, nullptr, nullptr, step, 4, 2, 1));
    EXPECT_EQ(-1, registerTable(1, 0, nullptr, nullptr, step, 4, 2, 1, &message));
    EXPECT_EQ("The values of the first column of table \"NoName(4,2)\" are\n"
              "NOT STRICT monotonically increasing because\n"
              "   NoName(2,1) (=  1.000000000000000e+00) >=\n"
              "   NoName(3,1) (=  1.000000000000000e+00).\n",
              message);
    const double falling[] = {0, 2, 1, 0, 0, 0};
    // A blank name counts as not given when the source is chosen, yet the text prints it as
    // passed. The five spaces before (2,1) are three of indentation and the two of the name.
    EXPECT_EQ(-1, registerTable(0, 1, "  ", nullptr, falling, 3, 2, 1, &message));
    EXPECT_EQ("The values of the first column of table \"  (3,2)\" are\n"
              "NOT monotonically increasing because\n"
              "     (2,1) (=  2.000000000000000e+00) >\n"
              "     (3,1) (=  1.000000000000000e+00).\n",
              message);
    const double notANumber[] = {0, kNaN, 2, 0, 0, 0};
    // 0 >= NaN is false, so the pair is only caught if the check demands that the next value be
    // greater, rather than looking for one that is not. The text still prints the >= sign.
    EXPECT_EQ(-1, registerTable(1, 0, nullptr, nullptr, notANumber, 3, 2, 1, &message));
    EXPECT_EQ("The values of the first column of table \"NoName(3,2)\" are\n"
              "NOT STRICT monotonically increasing because\n"
              "   NoName(1,1) (=  0.000000000000000e+00) >=\n"
              "   NoName(2,1) (=                    nan).\n",
              message);

    // 2-D, row by row: the first column is tested from row 2, then the first
    // row from column 2; the first failing pair is reported.
    const double rowFalls[] = {
        9, 0, 3, 2,  //
        0, 1, 1, 1,  //
        1, 1, 1, 1,
    };
    // The first column from row 2 is 0, 1 and passes; the first row from column 2 is 0, 3, 2 and
    // fails at columns 3 and 4. The 9 in the corner takes part in neither.
    EXPECT_EQ(-1, registerTable(2, 0, nullptr, nullptr, rowFalls, 3, 4, 0, &message));
    EXPECT_EQ("The values of the first row of table \"NoName(3,4)\" are\n"
              "NOT STRICT monotonically increasing because\n"
              "   NoName(1,3) (=  3.000000000000000e+00) >=\n"
              "   NoName(1,4) (=  2.000000000000000e+00).\n",
              message);
    const double bothFall[] = {
        0, 0, 3, 2,  //
        5, 1, 1, 1,  //
        1, 1, 1, 1,
    };
    // The column falls from 5 to 1 and the row from 3 to 2. Only the column is reported, which
    // fixes the order of the two checks.
    EXPECT_EQ(-1, registerTable(2, 0, nullptr, nullptr, bothFall, 3, 4, 0, &message));
    EXPECT_EQ("The values of the first column of table \"NoName(3,4)\" are\n"
              "NOT STRICT monotonically increasing because\n"
              "   NoName(2,1) (=  5.000000000000000e+00) >=\n"
              "   NoName(3,1) (=  1.000000000000000e+00).\n",
              message);
    // The corner is not an abscissa.
    const double corner[] = {99, 0, 1, 0, 1, 2, 1, 3, 4};
    // With 99 included, both the first row and the first column would fall at once.
    EXPECT_GE(registerTable(2, 0, nullptr, nullptr, corner, 3, 3, 0), 0);
}

TEST_F(TableRegistry, TheFourHundredAndFirstTableIsRefused)
{
    // All 400 tables can share kLine because registration keeps the pointer and copies no numbers.
    for (int k = 0; k < QrvTableCapacity; ++k)
        ASSERT_EQ(k, registerTable(1, 0, nullptr, nullptr, kLine, 3, 2, 0));
    std::string message;
    EXPECT_EQ(-1, registerTable(1, 0, nullptr, nullptr, kLine, 3, 2, 0, &message));
    EXPECT_EQ(
        "The maximum number of tables (= 400) is reached.\nNo more table memory is available\n",
        message);
    // The refused call leaves the last id at 399, so the tables already registered stay usable.
    EXPECT_EQ(QrvTableCapacity - 1, lastTableId);
    qrvTableReset();
    EXPECT_EQ(0, registerTable(1, 0, nullptr, nullptr, kLine, 3, 2, 0));
}

TEST_F(TableRegistry, NamesChooseTheSource)
{
    // A name counts as absent when it is null, empty, only spaces or exactly NoName. The match is
    // case-sensitive, and a tab is an ordinary character, not a blank.
    EXPECT_EQ(0, qrvTableNameGiven(nullptr));
    EXPECT_EQ(0, qrvTableNameGiven("NoName"));
    EXPECT_EQ(0, qrvTableNameGiven(""));
    EXPECT_EQ(0, qrvTableNameGiven("   "));
    EXPECT_EQ(1, qrvTableNameGiven("noname"));
    EXPECT_EQ(1, qrvTableNameGiven(" x "));
    EXPECT_EQ(1, qrvTableNameGiven("\t"));
    // The codes are 1 for the caller's array, 2 for a user table and 3 for a table file. Without a
    // table name the array is chosen; with one, the file name decides between 2 and 3.
    EXPECT_EQ(1, qrvTableSource(nullptr, nullptr));
    EXPECT_EQ(1, qrvTableSource("NoName", "  "));
    EXPECT_EQ(2, qrvTableSource("TestTable_1", nullptr));
    EXPECT_EQ(2, qrvTableSource("TestTable_1", "NoName"));
    EXPECT_EQ(3, qrvTableSource("tab", "tables.txt"));

    // The cast gives the list a single element type. A bare nullptr beside string literals would
    // leave the type of the braced list undeducible.
    for (const char* name : {static_cast<const char*>(nullptr), "NoName", "   ", ""})
        EXPECT_GE(registerTable(1, 0, name, nullptr, kLine, 3, 2, 0), 0);
    std::string message;
    // A file name without a table name is an error even though a valid array is passed; the array
    // does not serve as a fallback.
    EXPECT_EQ(-1, registerTable(1, 0, nullptr, "tables.txt", kLine, 3, 2, 0, &message));
    EXPECT_EQ("The file name for a table (= \"tables.txt\") is defined,\n"
              "but not the corresponding table name (tableName).\n",
              message);
    EXPECT_EQ(-1, registerTable(1, 0, nullptr, nullptr, nullptr, 3, 2, 0, &message));
    EXPECT_EQ("Table matrix \"NoName(3,2)\" has no data.\n", message);
    // Only the four registrations of the loop took ids, 0 to 3.
    EXPECT_EQ(3, lastTableId);
}

TEST_F(TableRegistry, UserTables)
{
    // colWise starts at -1 so that the 0 expected below can only have been written by usertab.
    int dims[2] = {0, 0}, colWise = -1;
    const double* data = nullptr;
    Trapped t = runTrapped([&] { usertab("TestTable_3", 2, dims, &colWise, &data); });
    ASSERT_FALSE(t.trapped);
    EXPECT_EQ(4, dims[0]);
    EXPECT_EQ(4, dims[1]);
    EXPECT_EQ(0, colWise);
    const std::vector<double> rows(data, data + 16);
    EXPECT_EQ((std::vector<double>{0, 0, 2, 4, 0, 0, 5, 15, 1, 3, 10, 20, 2, 6, 15, 25}), rows);

    // Registered from the user table whatever the array arguments say.
    const int id = registerTable(1, 0, "TestTable_2", "  ", nullptr, 0, 0, 1);
    ASSERT_EQ(0, id);
    EXPECT_EQ(4, qrvTables[id].dims[0]);
    EXPECT_EQ(3, qrvTables[id].dims[1]);
    EXPECT_EQ(0, qrvTables[id].colWise);
    EXPECT_EQ(1.5, qrvTableElement(qrvTables[id], 4, 3));

    std::string message;
    EXPECT_EQ(-1, registerTable(0, 0, "TestTable_1", nullptr, nullptr, 0, 0, 0, &message));
    EXPECT_EQ("0D-interpolation required for 1D-table \"TestTable_1\"\n", message);
    EXPECT_EQ(-1, registerTable(1, 0, "TestTable_3", nullptr, nullptr, 0, 0, 0, &message));
    EXPECT_EQ("1D-interpolation required for 2D-table \"TestTable_3\"\n", message);
    // User table names are matched exactly, including case, unlike the names of table files.
    EXPECT_EQ(-1, registerTable(1, 0, "testtable_1", nullptr, nullptr, 0, 0, 0, &message));
    EXPECT_EQ("The table matrix \"testtable_1\" was not found in the user\n"
              "supplied function \"usertab\" on file \"usertab\".\n",
              message);
    const std::string longName(900, 'q');
    EXPECT_EQ(-1, registerTable(1, 0, longName.c_str(), nullptr, nullptr, 0, 0, 0, &message));
    // The name alone has 900 characters, so the full text cannot fit; it is cut to 499 characters.
    EXPECT_EQ(499u, message.size());
    EXPECT_EQ(0, lastTableId);
}

TEST_F(TableRegistry, IdsAreCheckedBeforeTheyAreConverted)
{
    EXPECT_EQ(0, registerTable(1, 0, nullptr, nullptr, kLine, 3, 2, 0));
    EXPECT_EQ(1, registerTable(1, 0, nullptr, nullptr, kLine, 3, 2, 0));
    // Halves round away from zero before the range test, so -0.5 becomes -1 and 1.5 becomes 2.
    // Values beyond int are limited to INT_MAX or INT_MIN first, since converting such a double
    // directly is undefined behaviour in C++.
    struct Case {
        double id;
        bool valid;
        int shown;  // the id the text shows
    } cases[] = {{0.49, true, 0},          {-0.4, true, 0},       {1.49, true, 1},
                 {-0.5, false, -1},        {1.5, false, 2},       {1e300, false, INT_MAX},
                 {-1e300, false, INT_MIN}, {kNaN, false, INT_MIN}};
    for (const Case& c : cases) {
        QrvTable* table = nullptr;
        Trapped t = runTrapped([&] { table = qrvTableChecked(c.id); });
        if (c.valid) {
            EXPECT_FALSE(t.trapped) << c.id;
            // Comparing addresses shows that the result points at the registry's own record, not
            // at a copy.
            EXPECT_EQ(&qrvTables[c.shown], table);
            continue;
        }
        EXPECT_TRUE(t.trapped) << c.id;
        EXPECT_EQ("ID (= " + std::to_string(c.shown) + ") of a table is not in the range 0 .. 1\n",
                  t.message);
    }
}

TEST_F(TableRegistry, ResetInvalidatesEveryId)
{
    EXPECT_EQ(0, registerTable(1, 0, nullptr, nullptr, kLine, 3, 2, 0));
    EXPECT_EQ(10.0, qrvTableValue1D(0, 2, 1.0));
    qrvTableReset();
    EXPECT_EQ(-1, lastTableId);
    // With no table left the text gives the upper end as 0 although lastTableId is -1, and id 0 is
    // refused all the same.
    EXPECT_TRAP("ID (= 0) of a table is not in the range 0 .. 0\n", qrvTableValue1D(0, 2, 1.0));
    EXPECT_EQ(0, registerTable(1, 0, nullptr, nullptr, kLine, 3, 2, 0));
}

TEST_F(TableRegistry, NamesAreCopied)
{
    char name[16] = "TestTable_1";
    char file[16] = "NoName";
    const int id = registerTable(1, 0, name, file, nullptr, 0, 0, 0);
    ASSERT_EQ(0, id);
    // Both buffers are overwritten while the table is registered. A record that had kept the
    // caller's pointers would show the new texts below.
    std::strcpy(name, "overwritten");
    std::strcpy(file, "elsewhere");
    EXPECT_STREQ("TestTable_1", qrvTables[id].tableName);
    EXPECT_STREQ("NoName", qrvTables[id].fileName);
    // The copied name is still needed long after registration, because evaluation errors quote it.
    // Column 3 is refused since the table has only two columns.
    EXPECT_TRAP("Table \"TestTable_1(6,2)\" is used for 1D-interpolation\n"
                "in column 3, which is out of range.\n",
                qrvTableValue1D(id, 3, 1.0));
}

TEST_F(TableRegistry, PrintedList)
{
    {
        // The inner block ends this capture before the registrations and before the second capture
        // starts.
        ConsoleCapture capture;
        qrvTablePrintList();
        EXPECT_EQ(" file name  table\n"
                  " ________________\n\n"
                  " \n",
                  capture.take());
    }
    ASSERT_EQ(0, registerTable(1, 0, "TestTable_1", nullptr, nullptr, 0, 0, 0));
    ASSERT_EQ(1, registerTable(1, 0, nullptr, nullptr, kLine, 3, 2, 0));
    ConsoleCapture capture;
    qrvTablePrintList();
    // Each column is padded to its widest entry. The heading "file name" sets 9 for the first, so
    // NoName gets three spaces plus the gap of two; TestTable_1 sets 11 for the second, which
    // aligns the dimensions. The underline keeps the heading's 16 characters.
    EXPECT_EQ(" file name  table\n"
              " ________________\n\n"
              " NoName     TestTable_1(6,2)\n"
              " NoName     NoName     (3,2)\n"
              " \n",
              capture.take());
}

}  // namespace
