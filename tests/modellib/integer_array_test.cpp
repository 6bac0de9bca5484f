// Integer and Boolean array operations: arithmetic, reductions and algebra
// against numpy's int32 (which wraps modulo 2^32 as these do), ranges and
// conversions at and beyond the int32 limits, the Boolean operations and the
// when-edge table, printing. The structural operations are in
// array_families_test.cpp.
#include <climits>
#include <cmath>
#include <cstring>

#include "array_families.h"
#include "modellib/boolean_array.h"

namespace {

using IntegerArrayTest = ArrayTest;
using I = IntegerFamily;

IntegerArray ifix(const char* name) { return familyFixture<I>(name); }

// Values are passed as doubles, which hold each int32 exactly, so INT32_MIN and INT32_MAX can be
// written in the lists.
IntegerArray ints(std::initializer_list<int> sizes, std::initializer_list<double> values)
{
    return familyArray<I>(sizes, values);
}

::testing::AssertionResult holds(IntegerArray a, std::initializer_list<int> sizes,
                                 std::initializer_list<double> values)
{
    return familyHolds<I>(a, sizes, values);
}

// Reads a scalar numpy result from element 0 of its fixture. EXPECT_NE does not end the test, so a
// missing fixture is recorded as a failure and 0 is returned instead of reading through null.
std::int32_t scalarFixture(const char* name)
{
    const FixtureArray* f = findFixture(name);
    EXPECT_NE(f, nullptr) << name;
    return f ? I::element(f->data[0]) : 0;
}

TEST_F(IntegerArrayTest, ElementwiseArithmeticWrapsAsNumpysInt32)
{
    IntegerArray X = ifix("int.X"), Y = ifix("int.Y");
    EXPECT_EQ(X.data[0], INT32_MAX);
    EXPECT_TRUE(familyMatches<I>(integerArrayAdd(X, Y), "int.add.X.Y"));
    // INT32_MAX + 1 wraps to INT32_MIN. This pins the fixture too: the wrapping case has to be
    // present in X and Y.
    EXPECT_EQ(integerArrayAdd(X, Y).data[0], INT32_MIN);
    EXPECT_TRUE(familyMatches<I>(integerArraySub(X, Y), "int.sub.X.Y"));
    EXPECT_EQ(integerArraySub(X, Y).data[1], INT32_MAX);
    // 65537 is 2^16 + 1, so elements of magnitude 32768 and above leave the int32 range: 32768 *
    // 65537 = 2147516416.
    EXPECT_TRUE(familyMatches<I>(integerArrayScale(X, 65537), "int.scale.X.65537"));
    EXPECT_TRUE(familyMatches<I>(integerArrayNeg(X), "int.neg.X"));
    // INT32_MIN has no positive counterpart in int32 and is its own negative modulo 2^32.
    EXPECT_EQ(integerArrayNeg(X).data[2], INT32_MIN);

    struct Reduction {
        const char* expected;
        std::int32_t value;
    } reductions[] = {
        {"int.sum.X", integerArraySum(X)},
        {"int.sumabs.X", integerArraySumAbs(X)},
        {"int.product.X", integerArrayProduct(X)},
        {"int.max.X", integerArrayMax(X)},
        {"int.min.X", integerArrayMin(X)},
        {"int.dot.P4.P4", integerArrayDot(ifix("int.P4"), ifix("int.P4"))},
    };
    for (const Reduction& r : reductions) EXPECT_EQ(r.value, scalarFixture(r.expected)) << r.expected;
}

TEST_F(IntegerArrayTest, ReductionsStartWhereTheirRealTwinsDo)
{
    // Max and Min start from element 0, not from 0.
    EXPECT_EQ(integerArrayMax(ints({2}, {-3, -1})), -1);
    // A start value of 0 would give 0 both here and for the maximum of -3 and -1 above.
    EXPECT_EQ(integerArrayMin(ints({2}, {2, 5})), 2);
    EXPECT_EQ(integerArrayMax(ints({1}, {INT32_MIN})), INT32_MIN);
    EXPECT_EQ(integerArrayMin(ints({2, 2}, {7, 3, 9, 3})), 3);
    // An empty array gives the neutral element, 0 for the sum and 1 for the product. Max and Min
    // have none to give and trap instead, as the last two checks show.
    EXPECT_EQ(integerArraySum(integerArrayCreateVector(0)), 0);
    EXPECT_EQ(integerArraySumAbs(ints({3}, {-1, 2, -3})), 6);
    EXPECT_EQ(integerArrayProduct(integerArrayCreateVector(0)), 1);
    EXPECT_EQ(integerArrayProduct(ints({3}, {-2, 3, 4})), -24);
    // 1 * 4 + 2 * -5 + 3 * 6 = 4 - 10 + 18 = 12.
    EXPECT_EQ(integerArrayDot(ints({3}, {1, 2, 3}), ints({3}, {4, -5, 6})), 12);
    EXPECT_EQ(trapMessage([] { integerArrayMax(integerArrayCreateVector(0)); }), "Array has no elements.");
    EXPECT_EQ(trapMessage([] { integerArrayMin(integerArrayCreateMatrix(0, 2)); }), "Array has no elements.");
}

TEST_F(IntegerArrayTest, VectorAndMatrixAlgebraMatchNumpy)
{
    IntegerArray P34 = ifix("int.P34"), P42 = ifix("int.P42"), P4 = ifix("int.P4"), P3 = ifix("int.P3");
    IntegerArray Q = ifix("int.Q"), M = ifix("int.M");
    // Supplies the second operand of the cross product, which accepts only vectors of three
    // elements.
    IntegerArray Q0 = integerArraySubArray(1, 0, Q);
    EXPECT_TRUE(familyMatches<I>(integerArrayMulMM(P34, P42), "int.mulmm.P34.P42"));
    EXPECT_TRUE(familyMatches<I>(integerArrayMulMV(P34, P4), "int.mulmv.P34.P4"));
    EXPECT_TRUE(familyMatches<I>(integerArrayMulVM(P3, P34), "int.mulvm.P3.P34"));
    EXPECT_TRUE(familyMatches<I>(integerArrayOuterProduct(P3, P4), "int.outer.P3.P4"));
    EXPECT_TRUE(familyMatches<I>(integerArrayCross(P3, Q0), "int.cross.P3.Q0"));
    // The skew matrix of a vector times v equals the cross product of that vector with v, so this
    // result is the cross product again by another route.
    EXPECT_TRUE(familyMatches<I>(integerArrayMulMV(integerArraySkew(P3), Q0), "int.skewdot.P3.Q0"));
    EXPECT_TRUE(familyMatches<I>(integerArrayDiagonal(P3), "int.diagonal.P3"));
    EXPECT_TRUE(familyMatches<I>(integerArrayIdentity(3), "int.identity.3"));
    EXPECT_TRUE(holds(integerArraySkew(ints({3}, {1, 2, 3})), {3, 3}, {0, -3, 2, 3, 0, -1, -2, 1, 0}));

    // Exponent 0 stands for the identity matrix. Exponent 1 is left out here because it returns
    // its argument rather than a new array, which is checked below.
    for (int k : {0, 2, 3, 5, 8}) {
        char name[32];
        std::snprintf(name, sizeof name, "int.power.M.%d", k);
        EXPECT_TRUE(familyMatches<I>(integerArrayPower(M, k), name));
    }
    for (int k : {13, 21, 31}) {  // products beyond int32, wrapped
        char name[32];
        std::snprintf(name, sizeof name, "int.power.Q.%d", k);
        // Multiplication modulo 2^32 is associative, so the wrapped result does not depend on the
        // order in which the factors are combined, and numpy's values can be matched exactly.
        EXPECT_TRUE(familyMatches<I>(integerArrayPower(Q, k), name));
    }
    IntegerArray same = integerArrayPower(M, 1);  // M's own record
    // Both pointers are equal, so no copy is made and a write to the result would change M.
    EXPECT_EQ(same.data, M.data);
    EXPECT_EQ(same.dims, M.dims);
    EXPECT_EQ(trapMessage([&] { integerArrayPower(M, -1); }), "Negative exponent in matrix power.");
    EXPECT_EQ(trapMessage([&] { integerArrayPower(P34, 2); }), "Array sizes do not agree.");
    // The inner sizes have to agree: 3 x 4 times 3 x 4 would pair 4 columns with 3 rows.
    EXPECT_EQ(trapMessage([&] { integerArrayMulMM(P34, P34); }), "Array sizes do not agree.");
    EXPECT_EQ(trapMessage([&] { integerArrayMulMV(P34, P3); }), "Array sizes do not agree.");
    EXPECT_EQ(trapMessage([&] { integerArrayMulVM(P3, P42); }), "Array sizes do not agree.");
    EXPECT_EQ(trapMessage([&] { integerArrayDot(P4, P3); }), "Array sizes do not agree.");
    EXPECT_EQ(trapMessage([&] { integerArrayCross(P3, ints({2}, {1, 2})); }), "Array sizes do not agree.");
    EXPECT_EQ(trapMessage([&] { integerArrayAdd(P4, P3); }), "Array sizes do not agree.");
}

TEST_F(IntegerArrayTest, IntoFormsAllocateNothing)
{
    IntegerArray X = ifix("int.X"), Y = ifix("int.Y");
    IntegerArray P34 = ifix("int.P34"), P42 = ifix("int.P42"), P4 = ifix("int.P4"), P3 = ifix("int.P3");
    IntegerArray t34 = integerArrayCreateMatrix(3, 4), t32 = integerArrayCreateMatrix(3, 2);
    IntegerArray t3 = integerArrayCreateVector(3), t4 = integerArrayCreateVector(4);
    IntegerArray t43 = integerArrayCreateMatrix(4, 3);
    IntegerArray cond = ints({3}, {0, 1, 1}), armed = ints({3}, {0, 1, 0}), next = ints({3}, {7, 7, 7});
    // Operands and targets are all created above this snapshot, so any later difference comes from
    // the calls below. The comparison helpers used in between must not take pool storage either.
    const TempPoolState before = tempPoolState;

    EXPECT_EQ(integerArrayAddInto(t34, X, Y).data, t34.data);
    EXPECT_TRUE(familyMatches<I>(t34, "int.add.X.Y"));
    integerArraySubInto(t34, X, Y);
    EXPECT_TRUE(familyMatches<I>(t34, "int.sub.X.Y"));
    integerArrayScaleInto(t34, X, 65537);
    EXPECT_TRUE(familyMatches<I>(t34, "int.scale.X.65537"));
    integerArrayNegInto(t34, X);
    EXPECT_TRUE(familyMatches<I>(t34, "int.neg.X"));
    EXPECT_EQ(integerArrayMulMMInto(t32, P34, P42).data, t32.data);
    EXPECT_TRUE(familyMatches<I>(t32, "int.mulmm.P34.P42"));
    integerArrayMulMVInto(t3, P34, P4);
    EXPECT_TRUE(familyMatches<I>(t3, "int.mulmv.P34.P4"));
    integerArrayMulVMInto(t4, P3, P34);
    EXPECT_TRUE(familyMatches<I>(t4, "int.mulvm.P3.P34"));
    EXPECT_EQ(integerArrayFillInto(t34, -4).data, t34.data);
    integerArrayAssign(t34, X);
    integerArrayColumnMajorFill(t43, X);
    // X is 3 x 4 and t43 has the sizes reversed. X.data[4] is row 2, column 1 of X, so after the
    // fill it is found at row 1, column 2.
    EXPECT_EQ(integerArrayGet(t43, 1, 2), X.data[4]);
    std::int32_t changed = 0;
    // Element 1 is false and gets armed (1), element 2 is true and armed, so it fires and is
    // disarmed (0), and element 3 is true but not armed, so its 7 stays.
    EXPECT_EQ(booleanArrayWhenEdge(cond, armed, next, 1, &changed), 1);
    EXPECT_TRUE(holds(next, {3}, {1, 0, 7}));

    // The pool state is compared as a whole, so storage taken from another family's pool would
    // show as well. The string buffer is checked apart, against its start.
    EXPECT_EQ(std::memcmp(&before, &tempPoolState, sizeof before), 0);
    EXPECT_EQ(stringBufferTop, stringBuffer);
    EXPECT_EQ(trapMessage([&] { integerArrayAddInto(t3, X, Y); }), "Array sizes do not agree.");
    EXPECT_EQ(trapMessage([&] { integerArrayMulMMInto(t34, P34, P42); }), "Array sizes do not agree.");
}

TEST_F(IntegerArrayTest, WrapsACallersBuffer)
{
    // Six elements belong to the 2 x 3 array; the 42 behind them shows whether something writes
    // past the end.
    std::int32_t buffer[7] = {1, 2, 3, 4, 5, 6, 42};
    IntegerArray w = integerArrayWrap(buffer, 2, 2, 3);
    EXPECT_EQ(w.data, buffer);
    // Subscripts count from 1 and rows are stored one after another, so (2, 1) is buffer[(2 - 1) *
    // 3 + 0], that is buffer[3]. The wrapper shares the caller's memory, so the write is seen
    // there.
    integerArraySet(-1, w, 2, 1);
    EXPECT_EQ(buffer[3], -1);
    // The sizes are reversed and the elements taken column by column: rows 1 2 3 and -1 5 6 become
    // 1 -1 2 5 3 6.
    EXPECT_TRUE(holds(integerArrayToColumnMajor(w), {3, 2}, {1, -1, 2, 5, 3, 6}));
    EXPECT_EQ(buffer[6], 42);
    EXPECT_EQ(trapMessage([&] { integerArrayWrap(buffer, 2, -2, 3); }),
              "Negative size or count in an array operation.");
}

// ---- Ranges and conversions ---------------------------------------------------

TEST_F(IntegerArrayTest, RangesMatchNumpysArangeUpToTheInt32Limits)
{
    const FixtureArray* cases = findFixture("irange.cases");
    ASSERT_NE(cases, nullptr);
    // Each row of the case table holds start, end and step; row i has its expected elements in the
    // fixture irange.i.
    for (int i = 0; i < cases->dims[0]; ++i) {
        auto start = I::element(cases->data[3 * i]), end = I::element(cases->data[3 * i + 1]);
        auto step = I::element(cases->data[3 * i + 2]);
        char name[32];
        std::snprintf(name, sizeof name, "irange.%d", i);
        IntegerArray r{};
        // The range is built inside the trap so that an error fails the test with its message; r
        // is assigned only if the call returns.
        ASSERT_EQ(trapMessage([&] { r = integerArrayRange(start, end, step); }), "(no trap)") << name;
        EXPECT_TRUE(familyMatches<I>(r, name)) << start << ":" << step << ":" << end;
        // Gives back the storage of this row. Without it the ranges would add up until the pool
        // ran out, so r must not be used after this point.
        tempPoolsReset();
    }
    EXPECT_TRUE(holds(integerArrayRange(1, 5, 2), {3}, {1, 3, 5}));
    EXPECT_TRUE(holds(integerArrayRange(1, 4, 2), {2}, {1, 3}));  // floor(1.5) + 1
    // Equal ends with step 0 give an empty array rather than a division by the step.
    EXPECT_TRUE(holds(integerArrayRange(5, 5, 0), {0}, {}));
    // A count that fits in int32 but not in the pool is reported.
    EXPECT_EQ(trapMessage([] { integerArrayRange(1, INT32_MAX, 1); }),
              "Temporary storage for Integer arrays is exhausted.");
    // 0 to 10000 has 10001 elements, one more than the pool holds.
    EXPECT_EQ(trapMessage([] { integerArrayRange(0, 10000, 1); }),
              "Temporary storage for Integer arrays is exhausted.");
    // The next range needs the entire pool, so what the earlier ranges took must be released
    // first.
    tempPoolsReset();
    const TempPoolState before = tempPoolState;
    IntegerArray full = integerArrayRange(1, 10000, 1);  // exactly the pool
    // The data starts right at the old top, so nothing is lost in front of it and 10000 elements
    // just fit.
    EXPECT_EQ(full.data, before.integerTop);
    EXPECT_EQ(full.data[9999], 10000);
}

TEST_F(IntegerArrayTest, ConversionsFromDoublesTruncateOrFloorAndHoldAtTheLimits)
{
    const FixtureArray* x = findFixture("conv.x");
    ASSERT_NE(x, nullptr);
    // The two conversions differ on negative fractions: this one drops the fraction, so -1.7
    // becomes -1, while realArrayToInteger below rounds down, to -2.
    IntegerArray trunc = integerArrayFromRealValues(x->data, 1, x->count);
    EXPECT_TRUE(familyMatches<I>(trunc, "conv.trunc"));
    RealArray xs = fixture("conv.x");
    IntegerArray floored = realArrayToInteger(xs);
    EXPECT_TRUE(familyMatches<I>(floored, "conv.floor"));
    EXPECT_EQ(floored.dims, xs.dims);  // the sizes are shared

    double values[] = {1.7, -1.7, 2.0, -0.5, 0.5, 7.9};
    EXPECT_TRUE(holds(integerArrayFromRealValues(values, 1, 3), {3}, {1, -1, 2}));
    // Both -0.5 and 0.5 become 0, and 7.9 becomes 7: truncation goes toward zero from either side.
    EXPECT_TRUE(holds(integerArrayFromRealValues(values, 2, 2, 3), {2, 3}, {1, -1, 2, 0, 0, 7}));
    // With no dimensions there is one element, the empty product of the sizes, so a single value
    // is converted.
    EXPECT_TRUE(holds(integerArrayFromRealValues(values, 0), {}, {1}));
    EXPECT_EQ(trapMessage([&] { integerArrayFromRealValues(values, 1, -1); }),
              "Negative size or count in an array operation.");

    // Back to Real: exact, also at the limits; the sizes are shared.
    IntegerArray limits = ints({4}, {INT32_MIN, -1, 0, INT32_MAX});
    RealArray real = realArrayFromInteger(limits);
    EXPECT_EQ(real.dims, limits.dims);
    EXPECT_EQ(real.data[0], -2147483648.0);
    EXPECT_EQ(real.data[3], 2147483647.0);
}

// ---- Boolean operations --------------------------------------------------------

TEST_F(IntegerArrayTest, BooleanOperationsReadNonZeroAsTrueAndWriteZeroAndOne)
{
    // 1 and 2 have no bit in common, so a bitwise AND would give 0 for the first pair; the
    // expected 1 shows that the operands are taken as truth values.
    IntegerArray a = ints({3}, {1, 0, 5}), b = ints({3}, {2, 2, 0});
    EXPECT_TRUE(holds(booleanArrayAnd(a, b), {3}, {1, 0, 0}));
    EXPECT_TRUE(holds(booleanArrayOr(a, b), {3}, {1, 1, 1}));
    EXPECT_TRUE(holds(booleanArrayNot(ints({2}, {0, 3})), {2}, {1, 0}));
    IntegerArray m = ints({2, 2}, {INT32_MIN, 0, -1, 0}), n = ints({2, 2}, {0, 0, 7, INT32_MAX});
    IntegerArray both = booleanArrayAnd(m, n);
    EXPECT_TRUE(holds(both, {2, 2}, {0, 0, 1, 0}));
    // The result gets sizes of its own, unlike the conversions above, which share them.
    EXPECT_NE(both.dims, m.dims);
    EXPECT_TRUE(holds(booleanArrayOr(m, n), {2, 2}, {1, 0, 1, 1}));
    EXPECT_TRUE(holds(booleanArrayNot(m), {2, 2}, {0, 1, 0, 1}));
    EXPECT_TRUE(holds(booleanArrayAnd(integerArrayCreateVector(0), integerArrayCreateVector(0)), {0}, {}));
    // B is read over A's count, whatever its shape.
    EXPECT_TRUE(holds(booleanArrayAnd(ints({2}, {1, 1}), ints({2, 2}, {1, 0, 1, 1})), {2}, {1, 0}));
    // Only a B with fewer elements than A is refused, because reading over A's count would run
    // past its end.
    EXPECT_EQ(trapMessage([&] { booleanArrayAnd(a, ints({2}, {1, 1})); }), "Array sizes do not agree.");
    EXPECT_EQ(trapMessage([&] { booleanArrayOr(a, ints({2}, {1, 1})); }), "Array sizes do not agree.");
}

// An element fires when its condition is true, its armed flag is set and the call is an event
// call; it is then disarmed. A false condition arms the element in every kind of call. The
// function returns 1 if any element fired.
TEST_F(IntegerArrayTest, WhenEdgeFiresOnRisingEdgesOnlyInEventCalls)
{
    // Must stay a constant with its value given here: the braces of a list of double accept an int
    // only when the compiler can see that it converts exactly.
    const int unchanged = 7;  // what the test puts where nothing may be written
    struct Case {
        std::initializer_list<double> condition, armed;
        int eventFlag;
        // changed is expected to be 1 or still 7, since the function sets it on a change and
        // otherwise leaves it alone, never clearing it. A caller has to clear it beforehand.
        int fired, changed;
        std::initializer_list<double> nextArmed;
    } cases[] = {
        // Element 1 arms itself (it was not armed: a change), element 2 fires
        // and is disarmed, element 3 is left alone.
        {{0, 1, 1}, {0, 1, 0}, 1, 1, 1, {1, 0, unchanged}},
        // Outside an event call the false element is still armed, nothing
        // fires and nothing is reported.
        {{0, 1, 1}, {0, 1, 0}, 0, 0, unchanged, {1, unchanged, unchanged}},
        // Arming an element that was armed is no change.
        {{0, 0}, {1, 1}, 1, 0, unchanged, {1, 1}},
        {{0, 0}, {0, 1}, 1, 0, 1, {1, 1}},
        // Any non-zero value is true, for the condition and the armed flag.
        {{-3, 2}, {5, 0}, 9, 1, 1, {0, unchanged}},
        {{1, 1}, {1, 1}, 0, 0, unchanged, {unchanged, unchanged}},
        {{}, {}, 1, 0, unchanged, {}},
    };
    for (const Case& c : cases) {
        int n = static_cast<int>(c.condition.size());
        IntegerArray condition = ints({n}, c.condition), armed = ints({n}, c.armed);
        // Filling the new flags with 7 makes an element that was not written distinguishable from
        // one that was set to 0 or 1.
        IntegerArray next = integerArrayFill(unchanged, 1, n);
        std::int32_t changed = unchanged;
        EXPECT_EQ(booleanArrayWhenEdge(condition, armed, next, c.eventFlag, &changed), c.fired);
        EXPECT_EQ(changed, c.changed);
        EXPECT_TRUE(holds(next, {n}, c.nextArmed));
    }

    // Fires once while the condition stays true, and again only after a
    // false value has re-armed it; the caller passes the flags back.
    IntegerArray armed = ints({2}, {1, 1}), next = ints({2}, {1, 1});
    IntegerArray high = ints({2}, {1, 1}), low = ints({2}, {0, 1});
    int fired[5];
    IntegerArray conditions[5] = {high, high, low, high, high};
    for (int step = 0; step < 5; ++step) {
        std::int32_t changed = 0;
        fired[step] = booleanArrayWhenEdge(conditions[step], armed, next, 1, &changed);
        // Step 2 fires nothing but still reports a change, because its false first element goes
        // from disarmed to armed.
        EXPECT_EQ(changed, fired[step] || step == 2) << step;
        // Carries the new flags into the next step. Without this the old flags would stay at 1,
        // and step 1 would fire again.
        integerArrayAssign(armed, next);
    }
    EXPECT_EQ(fired[0], 1);
    EXPECT_EQ(fired[1], 0);
    EXPECT_EQ(fired[2], 0);
    EXPECT_EQ(fired[3], 1);  // element 1 re-armed by the false value
    EXPECT_EQ(fired[4], 0);

    // The new flags may be written over the old ones.
    IntegerArray same = ints({3}, {0, 1, 0});
    std::int32_t changed = 0;
    EXPECT_EQ(booleanArrayWhenEdge(ints({3}, {0, 1, 1}), same, same, 1, &changed), 1);
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(holds(same, {3}, {1, 0, 0}));

    // Flags with fewer elements than the condition are refused before
    // anything is written.
    IntegerArray shortArmed = ints({2}, {1, 1}), target = ints({3}, {7, 7, 7});
    changed = 0;
    // The condition is false throughout, which would write a 1 for each element, so the untouched
    // 7s below show that the sizes are checked first. The short array is given once as the old and
    // once as the new flags.
    EXPECT_EQ(trapMessage([&] { booleanArrayWhenEdge(ints({3}, {0, 0, 0}), shortArmed, target, 1, &changed); }),
              "Array sizes do not agree.");
    EXPECT_EQ(trapMessage([&] { booleanArrayWhenEdge(ints({3}, {0, 0, 0}), target, shortArmed, 1, &changed); }),
              "Array sizes do not agree.");
    EXPECT_TRUE(holds(target, {3}, {7, 7, 7}));
    EXPECT_EQ(changed, 0);
}

TEST_F(IntegerArrayTest, PrintShowsElementsAsRealElements)
{
    ConsoleCapture console;
    integerArrayPrint(ints({1}, {7}));
    EXPECT_EQ(console.take(), "Dims: , 1\n , 1\n[0, 1] = 7\n");
    integerArrayPrint(ints({2, 2}, {-3, 0, 123456789, INT32_MIN}));
    char big[64], low[64];
    // Elements are printed as doubles with %G, which keeps six significant digits: 123456789
    // appears as 1.23457E+08.
    std::snprintf(big, sizeof big, "[2, 1] = %G\n", 123456789.0);
    std::snprintf(low, sizeof low, "[3, 1] = %G\n", -2147483648.0);
    // The number of dimensions comes first, then each size. Elements are numbered from 0 in
    // storage order, with a fixed 1 as second index even for a matrix.
    EXPECT_EQ(console.take(), std::string("Dims: , 2\n , 2\n , 2\n[0, 1] = -3\n[1, 1] = 0\n") + big + low);
    // An array without elements still shows its sizes, followed by no element lines.
    integerArrayPrint(integerArrayCreateMatrix(0, 3));
    EXPECT_EQ(console.take(), "Dims: , 2\n , 0\n , 3\n");
}

}  // namespace
