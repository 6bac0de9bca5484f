// The structural array operations of every family against numpy
// (fixtures/real_array_cases.inc): slices with blocks, slice assignment with
// overlap, joins of differing sizes, fills, transposes, column-major copies
// and views, one table of cases run for Real, Integer and String arrays.
// Also each family's own entry points: their checks and their pool use, and
// the subscripts just outside every dimension (Boolean arrays included).
#include <cstring>
#include <type_traits>

#include "array_families.h"
#include "modellib/boolean_array.h"

namespace {

template <class F>
class ArrayFamilyTest : public ArrayTest {};

using Families = ::testing::Types<RealFamily, IntegerFamily, StringFamily>;
TYPED_TEST_SUITE(ArrayFamilyTest, Families);

IntegerArray indexVector(std::initializer_list<int> values)
{
    IntegerArray v{1, tempAllocDims(1), nullptr};
    v.dims[0] = static_cast<int>(values.size());
    v.data = tempAllocInteger(v.dims[0]);
    int i = 0;
    for (int x : values) v.data[i++] = x;
    return v;
}

// A = 3 x 4 (1..12), B = 2 x 3 x 2 (1..12), C = 2 x 3 x 4 (1..24), D = 2 x 4.
template <class F>
struct Operands {
    typename F::Array A, B, C, D;
    IntegerArray v31, v21, v412, v4321;
};

template <class F>
Operands<F> operands()
{
    return Operands<F>{familyFixture<F>("A"), familyFixture<F>("B"),  familyFixture<F>("C"),
                       familyFixture<F>("D"), indexVector({3, 1}),    indexVector({2, 1}),
                       indexVector({4, 1, 2}), indexVector({4, 3, 2, 1})};
}

TYPED_TEST(ArrayFamilyTest, SlicesMatchNumpy)
{
    using F = TypeParam;
    using Array = typename F::Array;
    struct Case {
        const char* expected;
        Array (*op)(const Operands<F>& o);
    } cases[] = {
        {"slice.A.s2.all", [](const Operands<F>& o) { return F::slice(o.A, IndexScalar, 2, IndexAll, IndexEnd); }},
        {"slice.A.r1_3.s2",
         [](const Operands<F>& o) { return F::slice(o.A, IndexRange, 1, 3, IndexScalar, 2, IndexEnd); }},
        {"slice.A.v31.rs1_2_4",
         [](const Operands<F>& o) { return F::slice(o.A, IndexVector, o.v31, IndexRangeStep, 1, 2, 4, IndexEnd); }},
        {"slice.A.s2", [](const Operands<F>& o) { return F::slice(o.A, IndexScalar, 2, IndexEnd); }},
        {"slice.A.rs3_m1_1", [](const Operands<F>& o) { return F::slice(o.A, IndexRangeStep, 3, -1, 1, IndexEnd); }},
        {"slice.A.rs2_2_1", [](const Operands<F>& o) { return F::slice(o.A, IndexRangeStep, 2, 2, 1, IndexEnd); }},
        {"slice.B.all.s2", [](const Operands<F>& o) { return F::slice(o.B, IndexAll, IndexScalar, 2, IndexEnd); }},
        {"slice.B.s2.s3.s1",
         [](const Operands<F>& o) {
             return F::slice(o.B, IndexScalar, 2, IndexScalar, 3, IndexScalar, 1, IndexEnd);
         }},
        {"slice.C.all.r2_3.rs1_2_4",
         [](const Operands<F>& o) {
             return F::slice(o.C, IndexAll, IndexRange, 2, 3, IndexRangeStep, 1, 2, 4, IndexEnd);
         }},
        {"slice.C.s2.v31",
         [](const Operands<F>& o) { return F::slice(o.C, IndexScalar, 2, IndexVector, o.v31, IndexEnd); }},
        {"slice.C.v21.rs3_m2_1",
         [](const Operands<F>& o) { return F::slice(o.C, IndexVector, o.v21, IndexRangeStep, 3, -2, 1, IndexEnd); }},
        {"slice.C.rs2_m1_1.s3.v4_1_2",
         [](const Operands<F>& o) {
             return F::slice(o.C, IndexRangeStep, 2, -1, 1, IndexScalar, 3, IndexVector, o.v412, IndexEnd);
         }},
        {"slice.C.all.all.s4",
         [](const Operands<F>& o) { return F::slice(o.C, IndexAll, IndexAll, IndexScalar, 4, IndexEnd); }},
    };
    Operands<F> o = operands<F>();
    for (const Case& c : cases) {
        Array r{};
        ASSERT_EQ(trapMessage([&] { r = c.op(o); }), "(no trap)") << c.expected;
        EXPECT_TRUE(familyMatches<F>(r, c.expected));
    }
    EXPECT_TRUE(familyMatches<F>(o.A, "A"));  // slicing leaves its argument alone
    EXPECT_TRUE(familyMatches<F>(o.C, "C"));

    Array r{};
    ASSERT_EQ(trapMessage([&] { r = F::slice(o.A, IndexRange, 3, 1, IndexEnd); }), "(no trap)");
    EXPECT_TRUE(familyHolds<F>(r, {0, 4}, {}));
    // A step of 0 selects nothing (an integer division by zero otherwise).
    ASSERT_EQ(trapMessage([&] { r = F::slice(o.A, IndexAll, IndexRangeStep, 2, 0, 2, IndexEnd); }), "(no trap)");
    EXPECT_TRUE(familyHolds<F>(r, {3, 0}, {}));
}

TYPED_TEST(ArrayFamilyTest, SliceAssignmentMatchesNumpyAlsoWhenSourceAndDestinationOverlap)
{
    using F = TypeParam;
    struct Case {
        const char* expected;
        void (*op)(const Operands<F>& o);
    } cases[] = {
        {"assign.A.s2.r2_3",
         [](const Operands<F>& o) {
             F::assignSlice(F::fromScalars(2, F::element(100), F::element(200)), o.A, IndexScalar, 2, IndexRange, 2,
                            3, IndexEnd);
         }},
        {"assign.A.overlap.row1",
         [](const Operands<F>& o) {
             F::assignSlice(F::subArray(1, 0, o.A), o.A, IndexScalar, 1, IndexVector, o.v4321, IndexEnd);
         }},
        {"assign.C.all.s2", [](const Operands<F>& o) { F::assignSlice(o.D, o.C, IndexAll, IndexScalar, 2, IndexEnd); }},
        {"assign.C.s2.v31",
         [](const Operands<F>& o) { F::assignSlice(o.D, o.C, IndexScalar, 2, IndexVector, o.v31, IndexEnd); }},
        {"assign.C.overlap.block",
         [](const Operands<F>& o) {
             F::assignSlice(F::subArray(1, 0, o.C), o.C, IndexScalar, 1, IndexRangeStep, 3, -1, 1, IndexEnd);
         }},
        {"assign.C.overlap.strided",
         [](const Operands<F>& o) {
             // The first 8 elements of C seen as 2 x 2 x 2, written into
             // positions of C that those elements occupy.
             typename F::Array front = F::subArray(0, 0, o.C);
             int sizes[] = {2, 2, 2};
             typename F::Array over = F::copyDims(3, sizes);
             over.data = front.data;
             F::assignSlice(over, o.C, IndexAll, IndexRangeStep, 1, 2, 3, IndexRangeStep, 2, 2, 4, IndexEnd);
         }},
    };
    for (const Case& c : cases) {
        tempPoolsReset();
        Operands<F> o = operands<F>();
        ASSERT_EQ(trapMessage([&] { c.op(o); }), "(no trap)") << c.expected;
        bool onA = c.expected[7] == 'A';
        EXPECT_TRUE(familyMatches<F>(onA ? o.A : o.C, c.expected));
    }
}

TYPED_TEST(ArrayFamilyTest, JoiningFillingAndReorderingMatchNumpy)
{
    using F = TypeParam;
    using Array = typename F::Array;
    Operands<F> o = operands<F>();
    Array B2 = familyFixture<F>("B2"), B3 = familyFixture<F>("B3"), B4 = familyFixture<F>("B4");
    struct Case {
        const char* expected;
        Array r;
    } cases[] = {
        {"cat.1", F::cat(1, 2, familyArray<F>({1, 2}, {1, 2}), familyArray<F>({2, 2}, {3, 4, 5, 6}))},
        {"cat.2", F::cat(2, 2, familyArray<F>({2, 1}, {1, 2}), familyArray<F>({2, 2}, {3, 4, 5, 6}))},
        {"cat.B.B2.axis2", F::cat(2, 2, o.B, B2)},
        {"cat.B3.B.B3.axis1", F::cat(1, 3, B3, o.B, B3)},
        {"cat.B.B4.axis3", F::cat(3, 2, o.B, B4)},
        {"construct.vectors", F::construct(2, familyArray<F>({3}, {1, 2, 3}), familyArray<F>({3}, {4, 5, 6}))},
        {"construct.A.2A.3A", F::construct(3, o.A, familyFixture<F>("A2"), familyFixture<F>("A3"))},
        {"fillarray.v.3", F::fillArray(familyArray<F>({2}, {1, 2}), 1, 3)},
        {"fillarray.A.2.2", F::fillArray(o.A, 2, 2, 2)},
        {"transpose.A", F::transpose(o.A)},
        {"transpose.C", F::transpose(o.C)},
        {"symmetric.M", F::symmetric(familyFixture<F>("M"))},
        {"colmajor.A", F::toColumnMajor(o.A)},
        {"colmajor.C", F::toColumnMajor(o.C)},
        {"colmajor.C.data", F::vectorView(F::toColumnMajor(o.C))},
    };
    for (const Case& c : cases) EXPECT_TRUE(familyMatches<F>(c.r, c.expected));

    EXPECT_TRUE(familyHolds<F>(F::fill(F::element(7), 2, 2, 3), {2, 3}, {7, 7, 7, 7, 7, 7}));
    EXPECT_TRUE(familyHolds<F>(F::fill(F::element(1), 0), {}, {1}));
    EXPECT_TRUE(familyHolds<F>(F::scalarToArray(F::element(7), 3), {1, 1, 1}, {7}));
    EXPECT_TRUE(familyHolds<F>(F::symmetric(familyArray<F>({2, 2}, {1, 2, 3, 4})), {2, 2}, {1, 2, 2, 4}));
    EXPECT_TRUE(familyHolds<F>(F::toColumnMajor(familyArray<F>({2, 3}, {1, 2, 3, 4, 5, 6})), {3, 2},
                               {1, 4, 2, 5, 3, 6}));
    // The column-major copy of a 1 x 1 x 1 array and of an empty 2 x 0.
    EXPECT_TRUE(familyHolds<F>(F::toColumnMajor(F::scalarToArray(F::element(5), 3)), {1, 1, 1}, {5}));
    EXPECT_TRUE(familyHolds<F>(F::toColumnMajor(F::createMatrix(2, 0)), {0, 2}, {}));
}

TYPED_TEST(ArrayFamilyTest, AccessShapeAndCopies)
{
    using F = TypeParam;
    using Array = typename F::Array;
    Array A = familyFixture<F>("A");
    EXPECT_TRUE(F::is(F::get(A, 2, 3), 7));
    F::set(F::element(-5), A, 3, 4);
    EXPECT_TRUE(F::is(A.data[11], -5));
    EXPECT_EQ(F::sizeDim(A, 1), 3);
    EXPECT_EQ(F::sizeDim(A, 2), 4);
    IntegerArray size = F::size(A);
    ASSERT_EQ(size.ndims, 1);
    ASSERT_EQ(size.dims[0], 2);
    EXPECT_EQ(size.data[0], 3);
    EXPECT_EQ(size.data[1], 4);
    EXPECT_TRUE(F::is(F::scalar(A), 1));

    Array d = F::copyDims(2, A.dims);
    EXPECT_EQ(d.data, nullptr);
    EXPECT_NE(d.dims, A.dims);
    EXPECT_EQ(F::sameDims(d, A), 1);
    auto* top = F::poolTop();
    Array like = F::createLike(A);
    EXPECT_EQ(F::sameDims(like, A), 1);
    EXPECT_NE(like.dims, A.dims);
    EXPECT_EQ(like.data, top);  // next in the family's pool
    EXPECT_EQ(F::poolTop(), top + 12);
    EXPECT_EQ(F::sameDims(F::transpose(A), A), 0);
    EXPECT_EQ(F::sameDims(F::vectorView(A), A), 0);

    Array v = F::createV(3, 2, 0, 5);
    EXPECT_EQ(v.ndims, 3);
    EXPECT_EQ(v.dims[2], 5);
    EXPECT_EQ(F::count(v), 0);
    EXPECT_EQ(F::count(F::createV(0)), 1);
    EXPECT_EQ(F::count(F::createMatrix(2, 3)), 6);
    EXPECT_EQ(F::count(F::createVector(4)), 4);

    // A copy has its own sizes and element slots; a store into it leaves the
    // original alone, while the other elements are the same values (for
    // strings: the same pointers, the characters are shared).
    Array copy = F::copy(A);
    EXPECT_NE(copy.data, A.data);
    EXPECT_NE(copy.dims, A.dims);
    F::set(F::element(99), copy, 1, 1);
    EXPECT_TRUE(F::is(A.data[0], 1));
    for (int i = 1; i < 12; ++i) EXPECT_EQ(copy.data[i], A.data[i]) << i;

    Array target = F::createMatrix(2, 2);
    F::assign(target, familyArray<F>({5}, {9, 8, 7, 6, 5}));  // the first Count(target) elements
    EXPECT_TRUE(familyHolds<F>(target, {2, 2}, {9, 8, 7, 6}));
    EXPECT_TRUE(familyHolds<F>(F::fromScalars(3, F::element(4), F::element(-2), F::element(0)), {3}, {4, -2, 0}));
    EXPECT_TRUE(familyHolds<F>(F::fromScalars(0), {0}, {}));
}

TYPED_TEST(ArrayFamilyTest, ViewsShareTheirArgumentsElements)
{
    using F = TypeParam;
    using Array = typename F::Array;
    Array A = familyFixture<F>("A"), C = familyFixture<F>("C");
    Array row = F::subArray(1, 1, A);
    EXPECT_TRUE(familyHolds<F>(row, {4}, {5, 6, 7, 8}));
    EXPECT_EQ(row.dims, A.dims + 1);
    F::set(F::element(99), row, 1);
    EXPECT_TRUE(F::is(F::get(A, 2, 1), 99));
    EXPECT_TRUE(familyHolds<F>(F::subArray(2, 4, C), {4}, {17, 18, 19, 20}));

    Array v3 = familyArray<F>({3}, {1, 2, 3});
    Array m = F::matrixView(v3);
    EXPECT_TRUE(familyHolds<F>(m, {3, 1}, {1, 2, 3}));
    EXPECT_EQ(m.data, v3.data);
    Array mc = F::matrixView(C);  // the first 2 x 3 elements
    EXPECT_TRUE(familyHolds<F>(mc, {2, 3}, {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(mc.data, C.data);
    EXPECT_TRUE(familyHolds<F>(F::matrixView(F::createV(3, 0, 3, 2)), {0, 3}, {}));  // covers nothing
    Array flat = F::vectorView(C);
    EXPECT_EQ(flat.ndims, 1);
    EXPECT_EQ(flat.dims[0], 24);
    EXPECT_EQ(flat.data, C.data);
    Array promoted = F::promote(A, 4);
    EXPECT_EQ(promoted.ndims, 4);
    EXPECT_EQ(promoted.dims[3], 1);
    EXPECT_EQ(promoted.data, A.data);
    EXPECT_NE(promoted.dims, A.dims);
    Array same = F::toColumnMajor(v3);  // a vector is its own column-major copy
    EXPECT_EQ(same.data, v3.data);
    EXPECT_EQ(same.dims, v3.dims);
}

// Every entry point of a family reports a broken contract instead of reading
// or writing past its operands, and leaves them as they were.
TYPED_TEST(ArrayFamilyTest, EntryPointsReportBrokenContracts)
{
    using F = TypeParam;
    using Array = typename F::Array;
    Array A = familyFixture<F>("A"), B = familyFixture<F>("B");
    Array two = familyArray<F>({2}, {1, 2});
    Array r24 = F::createMatrix(2, 4);
    IntegerArray far = indexVector({5});
    const char* outside = "Array subscript out of range.";
    const char* disagree = "Array sizes do not agree.";
    const char* negative = "Negative size or count in an array operation.";
    EXPECT_EQ(trapMessage([&] { F::get(A, 4, 1); }), outside);
    EXPECT_EQ(trapMessage([&] { F::get(A, 1, 0); }), outside);
    EXPECT_EQ(trapMessage([&] { F::set(F::element(1), A, 1, 5); }), outside);
    EXPECT_EQ(trapMessage([&] { F::sizeDim(A, 3); }), outside);
    EXPECT_EQ(trapMessage([&] { F::scalar(F::createVector(0)); }), "Array has no elements.");
    EXPECT_EQ(trapMessage([&] { F::assign(A, two); }), disagree);
    EXPECT_EQ(trapMessage([&] { F::slice(A, IndexScalar, 4, IndexEnd); }), outside);
    EXPECT_EQ(trapMessage([&] { F::slice(A, IndexAll, IndexVector, far, IndexEnd); }), outside);
    EXPECT_EQ(trapMessage([&] { F::slice(A, IndexAll, IndexAll, IndexAll, IndexEnd); }),
              "More subscripts than array dimensions.");
    EXPECT_EQ(trapMessage([&] { F::slice(A, 9, IndexEnd); }), "Unknown item in an array subscript list.");
    EXPECT_EQ(trapMessage([&] { F::assignSlice(two, A, IndexScalar, 4, IndexRange, 1, 2, IndexEnd); }), outside);
    EXPECT_EQ(trapMessage([&] { F::assignSlice(two, A, IndexScalar, 1, IndexRange, 1, 3, IndexEnd); }), disagree);
    EXPECT_EQ(trapMessage([&] { F::assignSlice(two, A, 9, IndexEnd); }), "Unknown item in an array subscript list.");
    EXPECT_EQ(trapMessage([&] { F::cat(1, 2, A, B); }), disagree);
    EXPECT_EQ(trapMessage([&] { F::cat(2, 2, A, r24); }), disagree);
    EXPECT_EQ(trapMessage([&] { F::cat(3, 1, A); }), disagree);
    EXPECT_EQ(trapMessage([&] { F::cat(1, 0); }), disagree);
    EXPECT_EQ(trapMessage([&] { F::cat(1, -1); }), negative);
    EXPECT_EQ(trapMessage([&] { F::construct(2, A, r24); }), disagree);
    EXPECT_EQ(trapMessage([&] { F::construct(0); }), disagree);
    EXPECT_EQ(trapMessage([&] { F::construct(-2, A); }), negative);
    EXPECT_EQ(trapMessage([&] { F::createV(2, 3, -1); }), negative);
    EXPECT_EQ(trapMessage([&] { F::createV(-1); }), negative);
    EXPECT_EQ(trapMessage([&] { F::fill(F::element(0), 2, -3, 2); }), negative);
    EXPECT_EQ(trapMessage([&] { F::fillArray(A, -1); }), negative);
    EXPECT_EQ(trapMessage([&] { F::fillArray(A, 1, -2); }), negative);
    // More leading sizes than the sizes pool holds, also where their count
    // and A's would not fit in int32.
    EXPECT_EQ(trapMessage([&] { F::fillArray(A, INT32_MAX); }), "Temporary storage for array sizes is exhausted.");
    EXPECT_EQ(trapMessage([&] { F::fillArray(A, kDimsPoolCapacity); }),
              "Temporary storage for array sizes is exhausted.");
    EXPECT_EQ(trapMessage([&] { F::fromScalars(-1); }), negative);
    EXPECT_EQ(trapMessage([&] { F::transpose(two); }), disagree);
    EXPECT_EQ(trapMessage([&] { F::symmetric(r24); }), disagree);
    EXPECT_EQ(trapMessage([&] { F::promote(A, 1); }), disagree);
    // A matrix view of 2 x 3 over an array of 2 x 3 x 0 would cover six
    // elements that do not exist.
    EXPECT_EQ(trapMessage([&] { F::matrixView(F::createV(3, 2, 3, 0)); }), disagree);
    EXPECT_EQ(trapMessage([&] { F::columnMajorFill(A, A); }), disagree);
    EXPECT_EQ(trapMessage([&] { F::subArray(1, 3, A); }), outside);
    EXPECT_EQ(trapMessage([&] { F::subArray(3, 0, A); }), "More subscripts than array dimensions.");
    EXPECT_TRUE(familyMatches<F>(A, "A"));
    EXPECT_TRUE(familyMatches<F>(B, "B"));
}

// Elements that do not fit, met while an operation reads its argument list,
// are reported with the text of a report in place (a vector too large for the
// pool), after as many arguments as the operation needs, taking no elements.
TYPED_TEST(ArrayFamilyTest, ElementsThatDoNotFitAreReportedAsThePoolReportsThem)
{
    using F = TypeParam;
    using Array = typename F::Array;
    Array A = familyFixture<F>("A");
    // Sizes without elements: a join only measures them before its storage.
    std::int32_t tall[2] = {1 << 20, 4};
    Array big{2, tall, nullptr};
    const std::string full = trapMessage([&] { F::createVector(INT32_MAX); });
    ASSERT_NE(full.find("exhausted"), std::string::npos) << full;
    auto* elementsBefore = F::poolTop();
    EXPECT_EQ(trapMessage([&] { F::fromScalars(INT32_MAX); }), full);
    EXPECT_EQ(trapMessage([&] { F::createV(2, 1 << 20, 1 << 10); }), full);
    EXPECT_EQ(trapMessage([&] { F::fill(F::element(1), 1, INT32_MAX); }), full);
    EXPECT_EQ(trapMessage([&] { F::fillArray(A, 1, 1 << 20); }), full);
    EXPECT_EQ(trapMessage([&] { F::construct(1 << 20, A); }), full);
    EXPECT_EQ(trapMessage([&] { F::cat(1, 2, big, A); }), full);
    EXPECT_EQ(F::poolTop(), elementsBefore);
    EXPECT_TRUE(familyMatches<F>(A, "A"));
}

// New elements come from the family's own pool; the Into forms and element
// stores take nothing from any pool.
TYPED_TEST(ArrayFamilyTest, StorageComesFromTheFamilysPoolAndIntoFormsTakeNone)
{
    using F = TypeParam;
    using Array = typename F::Array;
    Array A = familyFixture<F>("A");
    Array t = F::createMatrix(4, 3);
    auto* elementsBefore = F::poolTop();
    EXPECT_EQ(t.data + 12, elementsBefore);
    const TempPoolState before = tempPoolState;
    F::fillInto(t, F::element(3));
    F::assign(t, A);
    F::columnMajorFill(t, A);
    F::set(F::element(4), t, 4, 3);
    EXPECT_TRUE(F::is(F::get(t, 1, 2), 5));
    EXPECT_EQ(std::memcmp(&before, &tempPoolState, sizeof before), 0);
    EXPECT_TRUE(familyHolds<F>(t, {4, 3}, {1, 5, 9, 2, 6, 10, 3, 7, 11, 4, 8, 4}));

    // A slice takes its sizes and elements, and nothing from the other pools.
    Array s = F::slice(A, IndexAll, IndexRange, 2, 3, IndexEnd);
    EXPECT_EQ(s.data, elementsBefore);
    EXPECT_EQ(F::poolTop(), elementsBefore + 6);
    EXPECT_EQ(tempPoolState.dimsTop, before.dimsTop + 2);
    if (!std::is_same_v<F, RealFamily>) {
        EXPECT_EQ(tempPoolState.realTop, before.realTop);
    }
    if (!std::is_same_v<F, IntegerFamily>) {
        EXPECT_EQ(tempPoolState.integerTop, before.integerTop);
    }
    if (!std::is_same_v<F, StringFamily>) {
        EXPECT_EQ(tempPoolState.stringPointerTop, before.stringPointerTop);
    }
    EXPECT_EQ(stringBufferTop, stringBuffer);  // no family writes characters
}

// Boolean arrays are Integer arrays of 0 and 1, read and written through the
// Integer entry points; the arrays below come from a Boolean operation.
struct BooleanFamily : IntegerFamily {};

template <class F>
class ArraySubscriptTest : public ArrayTest {};

using SubscriptFamilies = ::testing::Types<RealFamily, IntegerFamily, BooleanFamily, StringFamily>;
TYPED_TEST_SUITE(ArraySubscriptTest, SubscriptFamilies);

// Element k (row-major, from 0) of the arrays below.
template <class F>
double sampleValue(int k)
{
    if constexpr (std::is_same_v<F, BooleanFamily>) return k % 2;
    return k + 1;
}

template <class F>
typename F::Array sampleArray(int rank, const int* sizes)
{
    if constexpr (std::is_same_v<F, BooleanFamily>) {
        IntegerArray a = integerArrayCreateFromDims(rank, sizes);
        for (int k = 0; k < integerArrayCount(a); ++k) a.data[k] = k % 2 ? 0 : k + 3;
        return booleanArrayNot(a);
    } else {
        typename F::Array a = F::createFromDims(rank, sizes);
        for (int k = 0; k < F::count(a); ++k) F::store(a, k, sampleValue<F>(k));
        return a;
    }
}

template <class F>
auto getAt(typename F::Array a, int rank, const int* s)
{
    if (rank == 1) return F::get(a, s[0]);
    if (rank == 2) return F::get(a, s[0], s[1]);
    return F::get(a, s[0], s[1], s[2]);
}

template <class F>
void setAt(typename F::Element value, typename F::Array a, int rank, const int* s)
{
    if (rank == 1) F::set(value, a, s[0]);
    else if (rank == 2) F::set(value, a, s[0], s[1]);
    else F::set(value, a, s[0], s[1], s[2]);
}

// Get and Set refuse a subscript of 0 or of its dimension's size + 1 in
// every position of a vector, a matrix and a 3-D array, and Set then leaves
// every element as it was. The other subscripts are 2, inside every
// dimension and past the first index, so that a subscript let through
// would still land on some element of the array, or just past its end.
TYPED_TEST(ArraySubscriptTest, ZeroAndSizePlusOneAreRefusedInEveryPosition)
{
    using F = TypeParam;
    const char* outside = "Array subscript out of range.";
    const int shapes[3][3] = {{3}, {2, 3}, {2, 3, 4}};
    for (int rank = 1; rank <= 3; ++rank) {
        const int* sizes = shapes[rank - 1];
        typename F::Array a = sampleArray<F>(rank, sizes);
        const int count = F::count(a);
        auto unchanged = [&] {
            for (int k = 0; k < count; ++k)
                if (!F::is(a.data[k], sampleValue<F>(k))) return false;
            return true;
        };
        for (int p = 0; p < rank; ++p) {
            int s[3] = {2, 2, 2};
            // The first and the last index of the dimension read their
            // elements.
            for (int inside : {1, sizes[p]}) {
                s[p] = inside;
                int k = 0;
                for (int d = 0; d < rank; ++d) k = k * sizes[d] + (s[d] - 1);
                typename F::Element got{};
                EXPECT_EQ(trapMessage([&] { got = getAt<F>(a, rank, s); }), "(no trap)");
                EXPECT_TRUE(F::is(got, sampleValue<F>(k)))
                    << "rank " << rank << " position " << p + 1 << " subscript " << inside;
            }
            for (int bad : {0, sizes[p] + 1}) {
                s[p] = bad;
                SCOPED_TRACE(::testing::Message() << "rank " << rank << " position " << p + 1
                                                  << " subscript " << bad);
                EXPECT_EQ(trapMessage([&] { getAt<F>(a, rank, s); }), outside);
                // -7 is no element of any array here, Boolean ones included.
                EXPECT_EQ(trapMessage([&] { setAt<F>(F::element(-7), a, rank, s); }), outside);
                EXPECT_TRUE(unchanged());
            }
        }
    }
}

}  // namespace
