// Text-matrix utilities and matrix records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "allocation_probe.h"
#include "matfile/amat_records.h"
#include "matfile/text_matrix.h"

namespace {

// The record borrows everything: the name is a literal with its const cast away, and the data
// pointer is the vector's own buffer. A record made here must therefore not go to amatMatrixFree,
// and its vector must outlive it without growing.
AmatMatrix textMatrix(const char* name, std::vector<char*>& rows)
{
    AmatMatrix m{};
    amatMatrixSet(const_cast<char*>(name), static_cast<int32_t>(rows.size()), 0, charMatrix, rows.data(), &m);
    return m;
}

// A null row becomes "(null)", since a std::string cannot be built from a null pointer. The texts
// are copies, so the caller may free the rows afterwards.
std::vector<std::string> texts(char** rows, int n)
{
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i)
        v.emplace_back(rows[i] ? rows[i] : "(null)");
    return v;
}

TEST(TextMatrix, DefaultNamesCountFromOneWithAsManyBytesAsTheyNeed)
{
    char** rows = amatTextGen("v", 12);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(texts(rows, 12), (std::vector<std::string>{"v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8", "v9",
                                                          "v10", "v11", "v12"}));
    amatFreeRows(rows, 12);

    // From 8 to 11: v9, v10 and v11, allocated with 3, 4 and 4 bytes.
    char* given[11] = {};
#if defined(PLOVIX_ALLOCATION_PROBE)
    probeStart();
#endif
    // The bounds are zero-based and the end is excluded, while the names count from one: rows 8, 9
    // and 10 become v9, v10 and v11. Rows 0 to 7 stay null.
    ASSERT_EQ(amatTextGenElem(given, "v", 8, 11), given);
#if defined(PLOVIX_ALLOCATION_PROBE)
    probeStop();
    EXPECT_EQ(probeAllocations(), 3);
    EXPECT_EQ(probeLargestRequest(), 4u);
#endif
    EXPECT_EQ(texts(given + 8, 3), (std::vector<std::string>{"v9", "v10", "v11"}));
    // The array is on the stack, so its rows are freed one by one; the eight null ones are no
    // problem for free.
    for (char* r : given)
        std::free(r);

    char** none = amatTextGen("p", 0);
    ASSERT_NE(none, nullptr);  // an array of no rows is an array
    amatFreeRows(none, 0);
}

TEST(TextMatrix, ResizeUpDownAndToNoRows)
{
    char** rows = amatTextGen("r", 3);
    // An added row takes the number of its position, not a count of its own: the new prefix starts
    // at s4. The result replaces the old pointer because the array may move.
    rows = amatTextResize(rows, 3, 5, "s");
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(texts(rows, 5), (std::vector<std::string>{"r1", "r2", "r3", "s4", "s5"}));
    EXPECT_EQ(amatTextResize(rows, 5, 5, "t"), rows);
    rows = amatTextResize(rows, 5, 2, "t");
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(texts(rows, 2), (std::vector<std::string>{"r1", "r2"}));
    rows = amatTextResize(rows, 2, 0, "t");
    ASSERT_NE(rows, nullptr);
    rows = amatTextResize(rows, 0, 1, "u");
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(texts(rows, 1), (std::vector<std::string>{"u1"}));
    amatFreeRows(rows, 1);
}

TEST(TextMatrix, FindTakesTheFirstRowEqualToTheText)
{
    char x[] = "x", y[] = "y", x2[] = "x";
    std::vector<char*> rows = {nullptr, x, y, x2};
    AmatMatrix a = textMatrix("A", rows);
    EXPECT_EQ(amatTextFind(a, "x"), 1);
    EXPECT_EQ(amatTextFind(a, "y"), 2);
    EXPECT_EQ(amatTextFind(a, "z"), -1);
    // A null text finds nothing, although row 0 is null too: null never equals null here.
    EXPECT_EQ(amatTextFind(a, nullptr), -1);
    AmatMatrix empty{};
    // Three rows are claimed but data is null, so the search has to look at data before it looks
    // at nrow.
    empty.nrow = 3;
    EXPECT_EQ(amatTextFind(empty, "x"), -1);
}

// The search for each row of B starts after the row found last, wraps
// around, and stops short of the row before its start.
TEST(TextMatrix, IndexSearchesOnFromTheLastRowFound)
{
    // x and x2 are separate arrays with equal text, so a match on them has to come from comparing
    // characters, not pointers.
    char x[] = "x", y[] = "y", x2[] = "x", z[] = "z";
    std::vector<char*> xy = {x, y}, xx = {x, x2}, onlyX = {x}, yxz = {y, x, z}, withNull = {nullptr, x};
    AmatMatrix a = textMatrix("A", xy), b = textMatrix("B", xx), one = textMatrix("One", onlyX);
    AmatMatrix many = textMatrix("M", yxz), nulls = textMatrix("N", withNull);

    int32_t* index = amatTextIndex(a, b, 0);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index[0], 0);
    EXPECT_EQ(index[1], -1);  // rows 1 .. 1 only
    std::free(index);

    // The buffer is overwritten first, so that the text checked below can only come from the
    // failing call. With 1 as the last argument an unmatched row makes the whole result null; with
    // 0 it is marked -1.
    std::snprintf(messageBuffer, MessageBufferSize, "No message.");
    EXPECT_EQ(amatTextIndex(a, b, 1), nullptr);
    EXPECT_STREQ(messageBuffer, "Name \"x\" in matrix \"B\" is unknown.\n");

    index = amatTextIndex(one, b, 1);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index[0], 0);
    EXPECT_EQ(index[1], 0);  // the start wrapped to 0 after the last row
    std::free(index);

    index = amatTextIndex(many, many, 1);  // y x z in itself
    ASSERT_NE(index, nullptr);
    EXPECT_EQ((std::vector<int32_t>(index, index + 3)), (std::vector<int32_t>{0, 1, 2}));
    std::free(index);

    index = amatTextIndex(nulls, nulls, 0);  // null rows match nothing
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index[0], -1);
    EXPECT_EQ(index[1], 1);
    std::free(index);
    EXPECT_EQ(amatTextIndex(a, nulls, 1), nullptr);
    EXPECT_STREQ(messageBuffer, "Name \"\" in matrix \"N\" is unknown.\n");

    AmatMatrix noRows = textMatrix("E", withNull);
    // The vector still has two rows, but nrow rules. The result is not null even without entries,
    // which keeps null free to mean failure.
    noRows.nrow = 0;
    index = amatTextIndex(a, noRows, 1);
    ASSERT_NE(index, nullptr);
    std::free(index);
}

#if defined(PLOVIX_ALLOCATION_PROBE)
// Allocations made to fail in turn: each utility gives null with its text
// and leaves nothing of the array alive.
TEST(TextMatrix, FailedAllocationsReleaseTheWholeArray)
{
    // Allocation 1 is the pointer array and 2 to 4 are rows 0 to 2, hence failAt - 2 in the text.
    // Three characters are the "n", one digit and the terminator.
    for (long failAt = 1; failAt <= 4; ++failAt) {
        probeStart(failAt);
        char** rows = amatTextGen("n", 3);
        probeStop();
        EXPECT_EQ(rows, nullptr);
        EXPECT_EQ(probeLiveBlocks(), 0);
        EXPECT_STREQ(messageBuffer, failAt == 1 ? "Not possible to allocate storage for 3 character pointers\nin "
                                                  "order to generate a default text matrix.\n"
                                                : ("Not possible to allocate storage for 3 characters, in\norder to "
                                                   "generate a default name for text matrix element " +
                                                   std::to_string(failAt - 2) + ".\n")
                                                      .c_str());
    }
    char** rows = amatTextGen("n", 2);
    probeStart(1);
    EXPECT_EQ(amatTextResize(rows, 2, 40, "m"), nullptr);
    probeStop();
    EXPECT_STREQ(messageBuffer, "Not possible to resize text matrix from 2 rows to 40 rows.\n");

    // The rows are made before the probe starts. They are not freed here after the null result,
    // because a failed resize has already released the array along with its rows.
    rows = amatTextGen("n", 2);
    probeStart(2);  // the grown array, then the first new row
    EXPECT_EQ(amatTextResize(rows, 2, 4, "m"), nullptr);
    probeStop();
    EXPECT_EQ(probeLiveBlocks(), 0);

    char x[] = "x";
    std::vector<char*> one = {x};
    probeStart(1);
    EXPECT_EQ(amatTextIndex(textMatrix("A", one), textMatrix("B", one), 0), nullptr);
    probeStop();
    EXPECT_STREQ(messageBuffer, "Not possible to allocate storage for 1 integer pointers.\n");
}
#endif

TEST(MatrixRecord, SetInitFreeAndNew)
{
    AmatMatrix* m = amatMatrixNew();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, nullptr);
    EXPECT_EQ(m->data, nullptr);

    // A char matrix with a null row, a row matrix, a block: each freed whole.
    auto** rows = static_cast<char**>(std::calloc(3, sizeof(char*)));
    rows[0] = strdup("a");
    rows[2] = strdup("c");
    amatMatrixSet(strdup("C"), 3, 1, charMatrix, rows, m);
    m->capacity = 7;
    // The record's own name and rows are passed in again. This works only if amatMatrixSet stores
    // pointers without freeing those it replaces; the 7 shows that it does reset capacity.
    amatMatrixSet(m->name, 3, 1, charMatrix, rows, m);
    EXPECT_EQ(m->capacity, 0);
    EXPECT_EQ(m->rowsRead, 0);
    amatMatrixFree(m);
    EXPECT_EQ(m->name, nullptr);
    EXPECT_EQ(m->nrow, 0);
    EXPECT_EQ(m->type, voidMatrix);

    // The array has ten slots but nrow is 2, so two rows of two doubles (16 bytes) are there to be
    // freed.
    auto** doubles = static_cast<double**>(std::calloc(10, sizeof(double*)));
    doubles[0] = static_cast<double*>(std::malloc(16));
    doubles[1] = static_cast<double*>(std::malloc(16));
    amatMatrixSet(nullptr, 2, 2, doubleRowMatrix, doubles, m);
    amatMatrixFree(m);
    amatMatrixSet(strdup("D"), 2, 2, doubleMatrix, std::malloc(32), m);
    amatMatrixFree(m);
    amatMatrixFree(nullptr);
    amatFreeRows(nullptr, 5);
    EXPECT_EQ(amatMatrixInit(m), m);
    // amatMatrixFree releases what the record holds and empties it, but not the record itself,
    // which came from amatMatrixNew.
    std::free(m);

#if defined(PLOVIX_ALLOCATION_PROBE)
    probeStart(1);
    EXPECT_EQ(amatMatrixNew(), nullptr);
    probeStop();
    EXPECT_STREQ(messageBuffer, "Not possible to allocate storage for a matrix.\n");
#endif
}

}  // namespace
