// String arrays: elements are pointers that no operation copies, printing,
// and arrays of run-time strings. The structural operations run against
// numpy in array_families_test.cpp.
#include <cstring>

#include "array_test_support.h"
#include "modellib/runtime_strings.h"
#include "modellib/string_array.h"

namespace {

using StringArrayTest = ArrayTest;

TEST_F(StringArrayTest, CopiesAndSlicesShareTheCharacters)
{
    const char* a = "a";
    const char* b = "b";
    const char* c = "c";
    StringArray s = stringArrayFromScalars(3, a, b, c);
    EXPECT_EQ(s.data, stringPointerPool);
    StringArray copy = stringArrayCopy(s);
    stringArraySet("z", copy, 1);
    EXPECT_EQ(stringArrayGet(s, 1), a);  // the store went into the copy only
    EXPECT_EQ(stringArrayGet(copy, 2), b);
    EXPECT_EQ(stringArrayGet(copy, 3), c);
    StringArray picked = stringArraySlice(s, IndexRangeStep, 3, -2, 1, IndexEnd);
    EXPECT_EQ(stringArrayGet(picked, 1), c);
    EXPECT_EQ(stringArrayGet(picked, 2), a);
    EXPECT_EQ(stringArrayScalar(picked), c);
    EXPECT_EQ(stringBufferTop, stringBuffer);  // no characters were written
}

TEST_F(StringArrayTest, CatJoinsEachArrayWithItsOwnSize)
{
    // ((a), (b)) joined with ((c, d), (e, f)) along dimension 2.
    const char* t[] = {"a", "b", "c", "d", "e", "f"};
    StringArray a1 = stringArrayCreateMatrix(2, 1);
    stringArraySet(t[0], a1, 1, 1);
    stringArraySet(t[1], a1, 2, 1);
    StringArray a2 = stringArrayCreateV(2, 2, 2);
    for (int i = 0; i < 4; ++i) a2.data[i] = const_cast<char*>(t[2 + i]);
    StringArray r = stringArrayCat(2, 2, a1, a2);
    ASSERT_EQ(r.ndims, 2);
    EXPECT_EQ(r.dims[0], 2);
    EXPECT_EQ(r.dims[1], 3);
    const char* expected[] = {t[0], t[2], t[3], t[1], t[4], t[5]};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r.data[i], expected[i]) << i;
}

TEST_F(StringArrayTest, ElementsMayBeRunTimeStrings)
{
    char* x = realToString(0.5, 0, 3);
    char* y = stringConcat("n", integerToString(12, 0, 0));
    StringArray s = stringArrayFill(x, 2, 2, 2);
    stringArraySet(y, s, 2, 2);
    StringArray t = stringArrayTranspose(stringArrayFillArray(s, 1, 2));
    ASSERT_EQ(t.ndims, 3);
    EXPECT_EQ(stringArrayGet(t, 2, 2, 2), y);
    EXPECT_EQ(stringArrayGet(t, 1, 2, 1), x);
    EXPECT_STREQ(stringArrayGet(t, 2, 1, 2), "n12");
    // The strings outlive a pool restore: only a reset rewinds them.
    TempPoolState saved = tempPoolMark();
    char* z = stringAllocEmpty(3);
    tempPoolRestore(saved);
    EXPECT_EQ(stringAllocEmpty(0), z + 4);
}

TEST_F(StringArrayTest, PrintWritesTheSizesThenEachStringOnItsOwnLine)
{
    ConsoleCapture console;
    stringArrayPrint(stringArrayFromScalars(2, "x", "yz"));
    EXPECT_EQ(console.take(), "Dims: , 1\n , 2\nx\nyz\n");
    StringArray m = stringArrayFill("", 2, 1, 2);
    stringArraySet(nullptr, m, 1, 1);  // a missing string prints as empty
    stringArrayPrint(m);
    EXPECT_EQ(console.take(), "Dims: , 2\n , 1\n , 2\n\n\n");
    stringArrayPrint(stringArrayScalarToArray("only", 0));
    EXPECT_EQ(console.take(), "Dims: , 0\nonly\n");
    stringArrayPrint(stringArrayCreateVector(0));
    EXPECT_EQ(console.take(), "Dims: , 1\n , 0\n");
    // A text longer than any fixed buffer reaches the console whole.
    char* longText = stringAlloc(3000);
    std::memset(longText, 'q', 3000);
    longText[3000] = '\0';
    stringArrayPrint(stringArrayFromScalars(1, longText));
    EXPECT_EQ(console.take(), "Dims: , 1\n , 1\n" + std::string(3000, 'q') + "\n");
}

}  // namespace
