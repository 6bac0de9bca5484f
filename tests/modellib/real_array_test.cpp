// Real array operations against numpy results (fixtures/real_array_cases.inc)
// and the documented edge cases. The structural cases that every family
// shares (slices, joins, fills, transposes, column-major copies) run for all
// of them in array_families_test.cpp.
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "modellib/array_generic.h"
#include "array_test_support.h"

namespace {

// An array of the given sizes and row-major elements, in the pools.
RealArray arr(std::initializer_list<int> sizes, std::initializer_list<double> values)
{
    // Room for eight sizes, so a caller may list no more than that.
    int dims[8];
    int k = 0;
    for (int s : sizes) dims[k++] = s;
    RealArray r = realArrayCreateFromDims(k, dims);
    int i = 0;
    for (double v : values) r.data[i++] = v;
    // Checked after the copy, so a value list that does not fit the sizes shows up as a failure in
    // the calling test. Sizes {2, 3} need six values.
    EXPECT_EQ(i, realArrayCount(r));
    return r;
}

::testing::AssertionResult holds(RealArray a, std::initializer_list<int> sizes,
                                 std::initializer_list<double> values)
{
    // The number of dimensions is settled first, because the loop below reads one size of the
    // array for each expected size.
    if (a.ndims != static_cast<int>(sizes.size()))
        return ::testing::AssertionFailure() << "ndims " << a.ndims;
    int i = 0;
    for (int s : sizes) {
        if (a.dims[i] != s) return ::testing::AssertionFailure() << "size " << i + 1 << " is " << a.dims[i];
        ++i;
    }
    // The counts must agree before elements are compared, or the loop below could read past the
    // array. An empty value list is how a test states that nothing was selected, as in sizes {0,
    // 4} with {}.
    if (realArrayCount(a) != static_cast<int>(values.size()))
        return ::testing::AssertionFailure() << "count " << realArrayCount(a);
    i = 0;
    for (double v : values) {
        // NaN differs from itself under ==, so an expected NaN needs its own test. Since -0.0 ==
        // 0.0, the sign of a zero is not compared here; a test that depends on it has to use
        // std::signbit.
        if (!(a.data[i] == v || (std::isnan(v) && std::isnan(a.data[i]))))
            return ::testing::AssertionFailure() << "element " << i << " is " << a.data[i] << ", expected " << v;
        ++i;
    }
    return ::testing::AssertionSuccess();
}

// Builds the record by hand from the pools: one slot for the length, then the elements. The vector
// therefore lasts only until the pools are reset or restored below it.
IntegerArray indexVector(std::initializer_list<int> values)
{
    IntegerArray v{1, tempAllocDims(1), nullptr};
    v.dims[0] = static_cast<int>(values.size());
    v.data = tempAllocInteger(v.dims[0]);
    int i = 0;
    for (int x : values) v.data[i++] = x;
    return v;
}

using RealArrayTest = ArrayTest;

// ---- Slices ----------------------------------------------------------------

struct Operands {
    // A is 3 x 4 and C is 2 x 3 x 4. The digits in the names of the index vectors are their
    // elements, so v412 selects 4, 1, 2 in that order.
    RealArray A, B, C, D;
    IntegerArray v31, v21, v412, v4321;
};

Operands operands()
{
    return Operands{fixture("A"),           fixture("B"),           fixture("C"),
                    fixture("D"),           indexVector({3, 1}),    indexVector({2, 1}),
                    indexVector({4, 1, 2}), indexVector({4, 3, 2, 1})};
}

// A slice is described by a list of subscript kinds, each followed by its own operands, and
// IndexEnd closes it. IndexRange takes start and stop; IndexRangeStep takes start, step and stop.
// Dimensions that are not mentioned are taken whole, which is why selecting no rows of the 3 x 4
// array still gives the sizes {0, 4}.
TEST_F(RealArrayTest, EmptySelectionsAndStepZero)
{
    RealArray A = fixture("A");
    // Declared outside the lambdas because trapMessage returns only the message. The ASSERT on
    // "(no trap)" stops the test before r is read when a slice did not complete.
    RealArray r{};
    ASSERT_EQ(trapMessage([&] { r = realArraySlice(A, IndexRange, 3, 1, IndexEnd); }), "(no trap)");
    EXPECT_TRUE(holds(r, {0, 4}, {}));
    // A step of 0 selects nothing (an integer division by zero otherwise).
    ASSERT_EQ(trapMessage([&] { r = realArraySlice(A, IndexRangeStep, 1, 0, 3, IndexEnd); }), "(no trap)");
    EXPECT_TRUE(holds(r, {0, 4}, {}));
    ASSERT_EQ(trapMessage([&] { r = realArraySlice(A, IndexAll, IndexRangeStep, 2, 0, 2, IndexEnd); }),
              "(no trap)");
    EXPECT_TRUE(holds(r, {3, 0}, {}));
    RealArray none = realArrayCreateMatrix(0, 4);
    // A source with zero rows agrees with a selection of zero rows, so the assignment succeeds and
    // writes nothing.
    ASSERT_EQ(trapMessage([&] { realArrayAssignSlice(none, A, IndexRangeStep, 1, 0, 3, IndexEnd); }),
              "(no trap)");
    EXPECT_TRUE(matchesFixture(A, "A"));
    // One row against a selection of none is a size mismatch. The step of 0 does not turn the
    // assignment into a silent no-op.
    RealArray row = realArrayFill(0.0, 2, 1, 4);
    EXPECT_EQ(trapMessage([&] { realArrayAssignSlice(row, A, IndexRangeStep, 1, 0, 3, IndexEnd); }),
              "Array sizes do not agree.");
    EXPECT_TRUE(matchesFixture(A, "A"));
}

// Subscripts count from 1, so for the 3 x 4 array both 0 and 4 are outside in the first dimension,
// and 0 and 5 in the second. The stepped range 1, 2, 5 selects columns 1, 3 and 5 and fails on its
// last one.
TEST_F(RealArrayTest, SliceSubscriptsOutsideTheArrayAreRejected)
{
    RealArray A = fixture("A");
    // The first entry is valid and the second is not, so checking just the start of an index
    // vector would miss it.
    IntegerArray bad = indexVector({1, 0});
    IntegerArray far = indexVector({5});
    const char* outside = "Array subscript out of range.";
    EXPECT_EQ(trapMessage([&] { realArraySlice(A, IndexScalar, 4, IndexEnd); }), outside);
    EXPECT_EQ(trapMessage([&] { realArraySlice(A, IndexScalar, 0, IndexAll, IndexEnd); }), outside);
    EXPECT_EQ(trapMessage([&] { realArraySlice(A, IndexAll, IndexRange, 0, 2, IndexEnd); }), outside);
    EXPECT_EQ(trapMessage([&] { realArraySlice(A, IndexAll, IndexRangeStep, 1, 2, 5, IndexEnd); }), outside);
    EXPECT_EQ(trapMessage([&] { realArraySlice(A, IndexVector, bad, IndexEnd); }), outside);
    EXPECT_EQ(trapMessage([&] { realArraySlice(A, IndexAll, IndexVector, far, IndexEnd); }), outside);
    EXPECT_EQ(trapMessage([&] { realArraySlice(A, IndexAll, IndexAll, IndexAll, IndexEnd); }),
              "More subscripts than array dimensions.");
    // A 2 x 0 index array has the length 2 but no elements: its length is not
    // read from the stale values that lie where its elements would be.
    TempPoolState saved = tempPoolMark();
    // Leaves 1 and 2, both valid row subscripts, just above the restored top, where the elements
    // of the 2 x 0 array would begin. A slice that trusted the first size as the length would pick
    // those two rows and succeed, and the expected message would not appear.
    indexVector({1, 2});
    tempPoolRestore(saved);
    IntegerArray hollow = arrayCreateMatrix<std::int32_t>(2, 0);
    EXPECT_EQ(trapMessage([&] { realArraySlice(A, IndexVector, hollow, IndexEnd); }),
              "Array sizes do not agree.");
    RealArray two = realArrayFromScalars(2, 1.0, 2.0);
    // The two values fit the two selected columns, so the row subscript 4 is the sole reason for
    // the rejection. The next case is the reverse: valid subscripts, but three places for two
    // values.
    EXPECT_EQ(trapMessage([&] { realArrayAssignSlice(two, A, IndexScalar, 4, IndexRange, 1, 2, IndexEnd); }),
              outside);
    EXPECT_EQ(trapMessage([&] { realArrayAssignSlice(two, A, IndexScalar, 1, IndexRange, 1, 3, IndexEnd); }),
              "Array sizes do not agree.");
    EXPECT_EQ(trapMessage([&] { realArrayAssignSlice(two, A, IndexAll, IndexEnd); }),
              "Array sizes do not agree.");
    // None of the rejected assignments may have stored anything before it was refused.
    EXPECT_TRUE(matchesFixture(A, "A"));
}

// ---- Joining, filling, views and column-major copies ------------------------

TEST_F(RealArrayTest, FillsHoldTheirValue)
{
    EXPECT_TRUE(holds(realArrayFill(2.5, 2, 2, 3), {2, 3}, {2.5, 2.5, 2.5, 2.5, 2.5, 2.5}));
    // With no sizes the element count is the empty product, 1, so a zero-dimensional array still
    // holds one value.
    EXPECT_TRUE(holds(realArrayFill(1.0, 0), {}, {1.0}));
    EXPECT_TRUE(holds(realArrayFillInto(arr({2}, {1, 2}), -0.0), {2}, {-0.0, -0.0}));
}

// The first argument of realArrayCat is the dimension to join along, counted from 1, and the
// second is the number of operands. Sizes must agree in the other dimensions: A has 3 rows and r24
// has 2, so they cannot be joined along dimension 2. Dimensions 0 and 3 are refused even for a
// single operand.
TEST_F(RealArrayTest, JoiningRejectsOperandsThatDoNotAgree)
{
    Operands o = operands();
    const char* disagree = "Array sizes do not agree.";
    RealArray r24 = realArrayCreateMatrix(2, 4);
    EXPECT_EQ(trapMessage([&] { realArrayCat(1, 2, o.A, o.B); }), disagree);
    EXPECT_EQ(trapMessage([&] { realArrayCat(2, 2, o.A, r24); }), disagree);
    EXPECT_EQ(trapMessage([&] { realArrayCat(3, 1, o.A); }), disagree);
    EXPECT_EQ(trapMessage([&] { realArrayCat(0, 1, o.A); }), disagree);
    EXPECT_EQ(trapMessage([&] { realArrayConstruct(2, o.A, r24); }), disagree);
    // A negative size along the joined dimension would shrink the result
    // below the rows of the other operands.
    int negative[] = {-1, 4};
    // realArrayCopyDims gives a record without elements, so it borrows those of A to have a valid
    // pointer. Added up blindly, 3 and -1 rows would give a result of 2 x 4 = 8 elements, while A
    // alone brings 12. Both operand orders are tried, as the check must not depend on which one
    // comes first.
    RealArray shrunk = realArrayCopyDims(2, negative);
    shrunk.data = o.A.data;
    EXPECT_EQ(trapMessage([&] { realArrayCat(1, 2, o.A, shrunk); }), disagree);
    EXPECT_EQ(trapMessage([&] { realArrayCat(1, 2, shrunk, o.A); }), disagree);
    EXPECT_EQ(trapMessage([&] { realArrayTranspose(arr({3}, {1, 2, 3})); }), disagree);
    EXPECT_EQ(trapMessage([&] { realArrayPromote(o.A, 1); }), disagree);
    // A column-major fill needs a target with the sizes reversed, 4 x 3 for this 3 x 4 source, so
    // A cannot be its own target.
    EXPECT_EQ(trapMessage([&] { realArrayColumnMajorFill(o.A, o.A); }), disagree);
}

// A view is a new record over existing elements: writing through it changes the argument, and it
// is valid only as long as the argument's storage. The pointer comparisons pin down which records
// also share the sizes and which take new ones.
TEST_F(RealArrayTest, ViewsShareTheirArgumentsElements)
{
    Operands o = operands();
    // The first argument is the number of leading dimensions to drop, the second a zero-based
    // position among them. The sizes are not copied; the view points at the tail of A's own sizes.
    RealArray row = realArraySubArray(1, 1, o.A);
    EXPECT_TRUE(holds(row, {4}, {5, 6, 7, 8}));
    EXPECT_EQ(row.dims, o.A.dims + 1);
    realArraySet(99.0, row, 1);
    EXPECT_EQ(realArrayGet(o.A, 2, 1), 99.0);
    // Dropping two dimensions of the 2 x 3 x 4 array leaves six rows of 4. Position 4 starts at
    // element 4 * 4 = 16, which holds 17.
    EXPECT_TRUE(holds(realArraySubArray(2, 4, o.C), {4}, {17, 18, 19, 20}));
    EXPECT_EQ(realArraySubArray(0, 0, o.C).data, o.C.data);
    EXPECT_EQ(trapMessage([&] { realArraySubArray(1, 3, o.A); }), "Array subscript out of range.");
    EXPECT_EQ(trapMessage([&] { realArraySubArray(3, 0, o.A); }), "More subscripts than array dimensions.");

    RealArray v3 = arr({3}, {1, 2, 3});
    // A vector is seen as a single column, n x 1, not as a row.
    RealArray m = realArrayMatrixView(v3);
    EXPECT_TRUE(holds(m, {3, 1}, {1, 2, 3}));
    EXPECT_EQ(m.data, v3.data);
    RealArray mc = realArrayMatrixView(o.C);  // the first 2 x 3 elements
    EXPECT_TRUE(holds(mc, {2, 3}, {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(mc.data, o.C.data);
    RealArray flat = realArrayVectorView(o.C);
    EXPECT_EQ(flat.ndims, 1);
    EXPECT_EQ(flat.dims[0], 24);
    EXPECT_EQ(flat.data, o.C.data);
    // Promotion appends sizes of 1. The longer size list needs fresh storage, but the elements
    // stay shared, so the 99 written through the row view appears here too.
    RealArray promoted = realArrayPromote(o.A, 4);
    EXPECT_TRUE(holds(promoted, {3, 4, 1, 1}, {1, 2, 3, 4, 99, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(promoted.data, o.A.data);
    EXPECT_NE(promoted.dims, o.A.dims);

    // A vector, and an array of one dimension in general, is its own
    // column-major copy.
    RealArray same = realArrayToColumnMajor(v3);
    EXPECT_EQ(same.data, v3.data);
    EXPECT_EQ(same.dims, v3.dims);

    double buffer[6] = {1, 2, 3, 4, 5, 6};
    RealArray w = realArrayWrap(buffer, 2, 2, 3);
    EXPECT_EQ(w.data, buffer);
    // Subscripts (2, 1) in a 2 x 3 array reach element (2 - 1) * 3 + 0 = 3 of the caller's own
    // buffer.
    realArraySet(-1.0, w, 2, 1);
    EXPECT_EQ(buffer[3], -1.0);
    // The seventh element is a guard: copying out six values must leave the 42 alone.
    double out[7] = {0, 0, 0, 0, 0, 0, 42};
    realArrayCopyOut(out, w);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], buffer[i]);
    EXPECT_EQ(out[6], 42);
    EXPECT_EQ(trapMessage([&] { realArrayWrap(buffer, 2, -2, 3); }),
              "Negative size or count in an array operation.");
}

TEST_F(RealArrayTest, AccessAndShape)
{
    RealArray A = fixture("A");
    EXPECT_EQ(realArrayGet(A, 2, 3), 7.0);
    realArraySet(-5.0, A, 3, 4);
    EXPECT_EQ(A.data[11], -5.0);
    EXPECT_EQ(realArraySizeDim(A, 1), 3);
    EXPECT_EQ(realArraySizeDim(A, 2), 4);
    IntegerArray size = realArraySize(A);
    ASSERT_EQ(size.ndims, 1);
    ASSERT_EQ(size.dims[0], 2);
    EXPECT_EQ(size.data[0], 3);
    EXPECT_EQ(size.data[1], 4);
    // Returns the first element and does not insist on a count of one; A has twelve.
    EXPECT_EQ(realArrayScalar(A), 1.0);
    RealArray d = realArrayCopyDims(2, A.dims);
    EXPECT_EQ(d.data, nullptr);
    EXPECT_NE(d.dims, A.dims);
    RealArray like = realArrayCreateLike(A);
    EXPECT_EQ(like.ndims, 2);
    EXPECT_NE(like.dims, A.dims);
    EXPECT_EQ(like.dims[0], 3);
    EXPECT_EQ(like.dims[1], 4);
    // Holds because the real pool hands out elements consecutively and nothing between the two
    // arrays took any: the size query and the copied sizes use other pools. Inserting a real array
    // above would break this line.
    EXPECT_EQ(like.data, A.data + 12);  // next in the pool
    RealArray copy = realArrayCopy(A);
    EXPECT_NE(copy.data, A.data);
    EXPECT_EQ(realArrayGet(copy, 3, 4), -5.0);

    RealArray target = realArrayCreateMatrix(2, 2);
    realArrayAssign(target, arr({5}, {9, 8, 7, 6, 5}));  // the first Count(target) elements
    EXPECT_TRUE(holds(target, {2, 2}, {9, 8, 7, 6}));

    const char* outside = "Array subscript out of range.";
    EXPECT_EQ(trapMessage([&] { realArrayGet(A, 4, 1); }), outside);
    EXPECT_EQ(trapMessage([&] { realArrayGet(A, 1, 0); }), outside);
    EXPECT_EQ(trapMessage([&] { realArraySet(1.0, A, 1, 5); }), outside);
    EXPECT_EQ(trapMessage([&] { realArraySizeDim(A, 3); }), outside);
    EXPECT_EQ(trapMessage([&] { realArrayScalar(realArrayCreateVector(0)); }), "Array has no elements.");
    // The surplus rule works one way only. A source may be longer than its target, as with 5 into
    // 4 above, but 4 elements cannot fill the 12 of A.
    EXPECT_EQ(trapMessage([&] { realArrayAssign(A, target); }), "Array sizes do not agree.");
}

// The header gives the number of dimensions and then each size. Elements follow in storage order
// as [k, 1] with k counted from 0, whatever the shape, and with six significant digits: 123456789
// becomes 1.23457E+08. An array without dimensions still prints its one element, while a 0 x 3
// array prints sizes alone.
TEST_F(RealArrayTest, PrintWritesTheSizesThenEveryElement)
{
    ConsoleCapture console;
    realArrayPrint(arr({2}, {1.5, 2}));
    EXPECT_EQ(console.take(), "Dims: , 1\n , 2\n[0, 1] = 1.5\n[1, 1] = 2\n");
    realArrayPrint(arr({2, 2}, {-0.25, 1e-7, 123456789, 0}));
    EXPECT_EQ(console.take(),
              "Dims: , 2\n , 2\n , 2\n[0, 1] = -0.25\n[1, 1] = 1E-07\n[2, 1] = 1.23457E+08\n[3, 1] = 0\n");
    realArrayPrint(realArrayScalarToArray(3.0, 0));
    EXPECT_EQ(console.take(), "Dims: , 0\n[0, 1] = 3\n");
    realArrayPrint(realArrayCreateMatrix(0, 3));
    EXPECT_EQ(console.take(), "Dims: , 2\n , 0\n , 3\n");
}

// ---- Arithmetic, reductions and algebra ---------------------------------------

TEST_F(RealArrayTest, ElementwiseArithmeticAndReductionsMatchNumpy)
{
    RealArray R = fixture("R34"), A = fixture("A");
    EXPECT_TRUE(matchesFixture(realArrayAdd(R, A), "add.R34.A"));
    EXPECT_TRUE(matchesFixture(realArraySub(R, A), "sub.R34.A"));
    EXPECT_TRUE(matchesFixture(realArrayScale(R, 0.1), "scale.R34"));
    EXPECT_TRUE(matchesFixture(realArrayNeg(R), "neg.R34"));
    EXPECT_TRUE(matchesFixture(realArrayDivScalar(R, 3.0), "divscalar.R34.3"));
    struct Reduction {
        const char* expected;
        double value;
    } reductions[] = {
        {"sum.R34", realArraySum(R)},         {"sumabs.R34", realArraySumAbs(R)},
        {"product.R34", realArrayProduct(R)}, {"max.R34", realArrayMax(R)},
        {"min.R34", realArrayMin(R)},         {"reldiffsum.R34.A", realArrayRelDiffSum(R, A)},
        {"dot.R4.R4", realArrayDot(fixture("R4"), fixture("R4"))},
    };
    // Compared exactly, with no tolerance, so a reduction that accumulates its terms in another
    // order may fail here although its result is just as accurate.
    for (const Reduction& r : reductions)
        EXPECT_EQ(r.value, findFixture(r.expected)->data[0]) << r.expected;
}

TEST_F(RealArrayTest, ReductionEdgeCases)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Division by a scalar multiplies by the reciprocal, which rounds differently: 3 / 10 would
    // give 0.3.
    EXPECT_EQ(realArrayDivScalar(arr({1}, {3}), 10.0).data[0], 0.30000000000000004);  // 3 * (1/10)
    // The reciprocal of 0 is infinity, and 0 times infinity is NaN, hence the middle element.
    EXPECT_TRUE(holds(realArrayDivScalar(arr({3}, {1, 0, -1}), 0.0), {3}, {inf, nan, -inf}));
    // Near 1e16 doubles are 2 apart, so 1e16 + 1 rounds back to 1e16 and the last term leaves 0. A
    // compensated or reordered sum could return 1 instead.
    EXPECT_EQ(realArraySum(arr({3}, {1e16, 1, -1e16})), 0.0);  // in element order
    EXPECT_EQ(realArraySum(realArrayCreateVector(0)), 0.0);
    EXPECT_EQ(realArrayProduct(realArrayCreateVector(0)), 1.0);
    EXPECT_EQ(realArraySumAbs(arr({3}, {-1, 2, -3})), 6.0);
    EXPECT_EQ(realArrayMax(arr({4}, {3, 7, 7, 1})), 7.0);
    // The search starts from the first element and moves on only when a comparison succeeds. A NaN
    // later in the array is therefore passed over, while a NaN in first place, as in the next
    // case, is kept. For the same reason -0.0 stays the maximum ahead of an equal 0.0.
    EXPECT_EQ(realArrayMax(arr({3}, {1, nan, 0})), 1.0);
    EXPECT_TRUE(std::isnan(realArrayMin(arr({2}, {nan, 1}))));
    EXPECT_TRUE(std::signbit(realArrayMax(arr({2}, {-0.0, 0.0}))));
    EXPECT_EQ(realArrayMin(arr({3}, {2, -4, 5})), -4.0);
    EXPECT_EQ(realArrayRelDiffSum(arr({2}, {1, -3}), arr({2}, {0, 1})), 1.5);
    // Sum and product have a neutral value for an empty array, 0 and 1, but there is no largest or
    // smallest element to return, so these trap.
    EXPECT_EQ(trapMessage([] { realArrayMax(realArrayCreateVector(0)); }), "Array has no elements.");
    EXPECT_EQ(trapMessage([] { realArrayMin(realArrayCreateMatrix(2, 0)); }), "Array has no elements.");
}

TEST_F(RealArrayTest, VectorAndMatrixAlgebraMatchNumpy)
{
    RealArray R34 = fixture("R34"), R42 = fixture("R42"), R4 = fixture("R4"), R3 = fixture("R3");
    RealArray M = fixture("M");
    // The first row of M as a vector that shares its elements. It has length 3, as the cross
    // product requires.
    RealArray M0 = realArraySubArray(1, 0, M);
    EXPECT_TRUE(matchesFixture(realArrayMulMM(R34, R42), "mulmm.R34.R42", 1e-14));
    EXPECT_TRUE(matchesFixture(realArrayMulMV(R34, R4), "mulmv.R34.R4", 1e-14));
    EXPECT_TRUE(matchesFixture(realArrayMulVM(R3, R34), "mulvm.R3.R34", 1e-14));
    EXPECT_TRUE(matchesFixture(realArrayOuterProduct(R3, R4), "outer.R3.R4"));
    EXPECT_TRUE(matchesFixture(realArrayDiagonal(R3), "diagonal.R3"));
    EXPECT_TRUE(matchesFixture(realArrayIdentity(4), "identity.4"));
    EXPECT_TRUE(matchesFixture(realArrayCross(R3, M0), "cross.R3.M0", 1e-15));
    // The skew matrix of a vector times another vector is their cross product, so this reaches the
    // result of the line above by a second route.
    EXPECT_TRUE(matchesFixture(realArrayMulMV(realArraySkew(R3), M0), "skewdot.R3.M0", 1e-15));
    EXPECT_TRUE(holds(realArraySkew(arr({3}, {1, 2, 3})), {3, 3}, {0, -3, 2, 3, 0, -1, -2, 1, 0}));
    EXPECT_TRUE(holds(realArrayTranspose(arr({2, 3}, {1, 2, 3, 4, 5, 6})), {3, 2}, {1, 4, 2, 5, 3, 6}));

    // An exponent of 1 is left out because that call returns M itself instead of a new matrix,
    // which is checked separately below. Writing to such a result would change M.
    for (int k : {0, 2, 3, 5, 8}) {
        char name[32];
        std::snprintf(name, sizeof name, "power.M.%d", k);
        EXPECT_TRUE(matchesFixture(realArrayPower(M, k), name));
    }
    RealArray same = realArrayPower(M, 1);  // M's own record
    EXPECT_EQ(same.data, M.data);
    EXPECT_EQ(same.dims, M.dims);
    EXPECT_EQ(trapMessage([&] { realArrayPower(M, -1); }), "Negative exponent in matrix power.");
    EXPECT_EQ(trapMessage([&] { realArrayPower(R34, 2); }), "Array sizes do not agree.");
    EXPECT_EQ(trapMessage([&] { realArrayMulMM(R34, R34); }), "Array sizes do not agree.");
    EXPECT_EQ(trapMessage([&] { realArrayMulMV(R34, R3); }), "Array sizes do not agree.");
    EXPECT_EQ(trapMessage([&] { realArrayDot(R4, R3); }), "Array sizes do not agree.");
}

// The Into forms write to a target supplied by the caller and return that record. Operands and
// targets are created before the pool state is recorded, so whatever moves a top after that point
// comes from the operations themselves.
TEST_F(RealArrayTest, IntoFormsAllocateNothing)
{
    RealArray R34 = fixture("R34"), A = fixture("A"), R42 = fixture("R42"), R4 = fixture("R4");
    RealArray R3 = fixture("R3");
    RealArray t34 = realArrayCreateMatrix(3, 4), t32 = realArrayCreateMatrix(3, 2);
    RealArray t3 = realArrayCreateVector(3), t4 = realArrayCreateVector(4);
    // The network Jacobian: an 18 x 18 record over static storage and sizes.
    static int jacobianDims[2] = {18, 18};
    static double jacobian[18 * 18 + 1];
    // A guard just past the 324 elements, checked at the end to show that the fill and the
    // addition stay within the matrix.
    jacobian[18 * 18] = 7.0;
    RealArray J{2, jacobianDims, jacobian};
    const TempPoolState before = tempPoolState;

    EXPECT_EQ(realArrayFillInto(J, 0.0).data, jacobian);
    EXPECT_EQ(realArrayAddInto(t34, R34, A).data, t34.data);
    EXPECT_TRUE(matchesFixture(t34, "add.R34.A"));
    realArraySubInto(t34, R34, A);
    EXPECT_TRUE(matchesFixture(t34, "sub.R34.A"));
    realArrayScaleInto(t34, R34, 0.1);
    EXPECT_TRUE(matchesFixture(t34, "scale.R34"));
    realArrayNegInto(t34, R34);
    EXPECT_TRUE(matchesFixture(t34, "neg.R34"));
    EXPECT_EQ(realArrayMulMMInto(t32, R34, R42).data, t32.data);
    EXPECT_TRUE(matchesFixture(t32, "mulmm.R34.R42", 1e-14));
    realArrayMulMVInto(t3, R34, R4);
    EXPECT_TRUE(matchesFixture(t3, "mulmv.R34.R4", 1e-14));
    realArrayMulVMInto(t4, R3, R34);
    EXPECT_TRUE(matchesFixture(t4, "mulvm.R3.R34", 1e-14));
    realArrayAssign(t34, A);
    // The twelve elements of t34 are reused as the 4 x 3 target. The wrap needs storage for its
    // two sizes, which accounts for the dimension top moving by 2 below.
    realArrayColumnMajorFill(realArrayWrap(t34.data, 2, 4, 3), A);
    realArrayCopyOut(t34.data, A);
    // The target is also both operands. Element by element this is harmless, and 0 + 0 keeps the
    // matrix at zero for the check below.
    realArrayAddInto(J, J, J);

    // A request for no sizes must not move the top; the expected difference of 2 below would show
    // it.
    tempAllocDims(0);
    EXPECT_EQ(std::memcmp(&before, &tempPoolState, sizeof before) == 0, false);  // the wrap took sizes
    EXPECT_EQ(tempPoolState.realTop, before.realTop);
    EXPECT_EQ(tempPoolState.integerTop, before.integerTop);
    EXPECT_EQ(tempPoolState.dimsTop, before.dimsTop + 2);
    for (int i = 0; i < 18 * 18; ++i) ASSERT_EQ(jacobian[i], 0.0) << i;
    EXPECT_EQ(jacobian[18 * 18], 7.0);

    EXPECT_EQ(trapMessage([&] { realArrayAddInto(t3, R34, A); }), "Array sizes do not agree.");
    // The operands agree, 3 x 4 times 4 x 2, but the product is 3 x 2 and the target is 3 x 4.
    EXPECT_EQ(trapMessage([&] { realArrayMulMMInto(t34, R34, R42); }), "Array sizes do not agree.");
}

// ---- Ranges and conversions -----------------------------------------------------

TEST_F(RealArrayTest, Ranges)
{
    // In doubles 0.3 / 0.1 is 2.9999999999999996, so truncating the quotient would lose the fourth
    // element. That element is also not clamped to the stop value: it is 0.30000000000000004.
    RealArray r = realArrayRange(0, 0.3, 0.1);
    EXPECT_TRUE(matchesFixture(r, "range.0.0_3.0_1"));
    EXPECT_EQ(r.data[3], 0.30000000000000004);
    EXPECT_TRUE(matchesFixture(realArrayRange(1, 2, 0.1), "range.1.2.0_1"));
    EXPECT_TRUE(matchesFixture(realArrayRange(0, 1, 0.3), "range.0.1.0_3"));
    EXPECT_EQ(realArrayRange(0, 1, 0.3).data[3], 0.8999999999999999);
    EXPECT_TRUE(holds(realArrayRange(5, 1, -1), {5}, {5, 4, 3, 2, 1}));
    EXPECT_TRUE(holds(realArrayRange(1, -1, -0.5), {5}, {1, 0.5, 0, -0.5, -1}));
    // A step pointing away from the stop value gives an empty range rather than a trap, and so
    // does a step of 0, even when start and stop are equal.
    EXPECT_TRUE(holds(realArrayRange(1, 0, 1), {0}, {}));
    EXPECT_TRUE(holds(realArrayRange(1, 5, 0), {0}, {}));
    EXPECT_TRUE(holds(realArrayRange(3, 3, 0), {0}, {}));
    EXPECT_TRUE(holds(realArrayRange(0, 1e12, 1e-3), {0}, {}));  // the count does not fit in int32
    EXPECT_TRUE(holds(realArrayRange(0, std::nan(""), 1), {0}, {}));
    EXPECT_TRUE(holds(realArrayRange(2, 2, 1), {1}, {2}));
    // A count of 60001 fits in int32, so unlike the 1e15 elements above it reaches the pool and is
    // refused there.
    EXPECT_EQ(trapMessage([] { realArrayRange(0, 60000, 1); }),
              "Temporary storage for Real arrays is exhausted.");
}

TEST_F(RealArrayTest, Linspace)
{
    EXPECT_TRUE(matchesFixture(realArrayLinspace(0, 1, 5), "linspace.0.1.5"));
    EXPECT_TRUE(matchesFixture(realArrayLinspace(-2, 3, 7), "linspace.m2.3.7"));
    EXPECT_TRUE(matchesFixture(realArrayLinspace(0, 1, 3), "linspace.0.1.3"));
    EXPECT_TRUE(matchesFixture(realArrayLinspace(1e-3, 7, 11), "linspace.1e-3.7.11"));
    // A single point is the stop value, not the start.
    EXPECT_TRUE(holds(realArrayLinspace(3, 7, 1), {1}, {7}));
    EXPECT_EQ(trapMessage([] { realArrayLinspace(0, 1, 0); }), "Linspace needs at least one point.");
    EXPECT_EQ(trapMessage([] { realArrayLinspace(0, 1, -3); }), "Linspace needs at least one point.");
}

TEST_F(RealArrayTest, ConversionsShareSizesAndSaturate)
{
    RealArray x = arr({3}, {1.7, -1.7, -0.5});
    IntegerArray i = realArrayToInteger(x);
    EXPECT_EQ(i.dims, x.dims);
    // The elements begin at the very start of the integer pool because nothing earlier in this
    // test took integers. An index vector created above would break this line.
    EXPECT_EQ(i.data, integerPool);
    // Conversion rounds towards minus infinity, not towards zero: -1.7 becomes -2 and -0.5 becomes
    // -1.
    EXPECT_EQ(i.data[0], 1);
    EXPECT_EQ(i.data[1], -2);
    EXPECT_EQ(i.data[2], -1);
    RealArray back = realArrayFromInteger(i);
    EXPECT_EQ(back.dims, x.dims);
    EXPECT_NE(back.data, x.data);
    EXPECT_TRUE(holds(back, {3}, {1, -2, -1}));

    const double inf = std::numeric_limits<double>::infinity();
    // NaN maps to 0, and values beyond the int32 range stop at its ends. The entries next to the
    // limits check that the floor and the limit work together: 2147483647.5 floors to exactly
    // INT32_MAX, -2147483647.5 to exactly INT32_MIN, and 2147483646.9 must stay one below the
    // upper limit.
    struct Case {
        double x;
        std::int32_t expected;
    } cases[] = {
        {std::nan(""), 0},       {3e9, INT32_MAX},       {-3e9, INT32_MIN},
        {inf, INT32_MAX},        {-inf, INT32_MIN},      {2147483647.5, INT32_MAX},
        {-2147483648.0, INT32_MIN}, {-2147483647.5, INT32_MIN}, {-0.5, -1},
        {2147483646.9, 2147483646},  {-0.0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(realFloorToInteger(c.x), c.expected) << c.x;
}

}  // namespace
