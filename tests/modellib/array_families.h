// The three array families side by side, so that one table of cases runs
// for Real, Integer and String arrays: each family builds its operands from
// the numpy fixtures and checks its results against them. A String element
// stands for a fixture value by pointing to that value's text (valueText),
// so a String result matches when every element is the very pointer of the
// expected value: the operations move pointers and never copy characters.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "array_test_support.h"
#include "modellib/integer_array.h"
#include "modellib/string_array.h"

// The text of an integer value between -100 and 999, the same pointer every
// time.
inline const char* valueText(int value)
{
    // Static storage keeps each text at one address for the whole run, which the pointer
    // comparison in StringFamily::is relies on. Slot i holds the text of i - 100, so -100 is in
    // slot 0, 7 in slot 107 and 999 in slot 1099. The longest texts have four characters, so eight
    // bytes leave room for the terminator.
    static char texts[1100][8];
    static bool made = false;
    if (!made) {
        for (int i = 0; i < 1100; ++i) std::snprintf(texts[i], sizeof texts[i], "%d", i - 100);
        made = true;
    }
    // EXPECT rather than ASSERT, because an ASSERT returns without a value and this function has
    // to return a pointer.
    EXPECT_TRUE(value >= -100 && value < 1000) << value;
    return texts[(value + 100) % 1100];
}

// Stateless set of static functions under the names that the other two families use too, so a test
// template taking F compiles for each of them. A function called from a shared test therefore has
// to exist in all three structs with compatible parameters. Most members only forward; what
// differs by element type sits mainly in element, store, is and poolTop.
struct RealFamily {
    using Array = RealArray;
    using Element = double;
    static Element element(double v) { return v; }
    // The index is flat, row-major and from 0, unlike the subscripts of set, and is not checked
    // here. The array is passed by value, but its data pointer still refers to the caller's
    // elements, so the store is seen there.
    static void store(RealArray a, int i, double v) { a.data[i] = v; }
    // Exact comparison without a tolerance. NaN is unequal to itself, so the second half is what
    // lets an expected NaN match a NaN result.
    static bool is(double actual, double expected)
    {
        return actual == expected || (std::isnan(actual) && std::isnan(expected));
    }
    static RealArray createFromDims(int k, const int* sizes) { return realArrayCreateFromDims(k, sizes); }
    // The count and the pack are passed on as given, with no check here that they agree. That lets
    // a test give a bad count on its own, as in createV(-1).
    template <class... A> static RealArray createV(int k, A... sizes) { return realArrayCreateV(k, sizes...); }
    static RealArray createMatrix(int r, int c) { return realArrayCreateMatrix(r, c); }
    static RealArray createVector(int n) { return realArrayCreateVector(n); }
    static RealArray createLike(RealArray a) { return realArrayCreateLike(a); }
    // The result has its own copy of the sizes but null data. The caller has to point data at some
    // elements before using them, as the strided overlap case does.
    static RealArray copyDims(int k, const int* sizes) { return realArrayCopyDims(k, sizes); }
    static RealArray copy(RealArray a) { return realArrayCopy(a); }
    // Target first, then source. The target's count decides how much is copied: a 2 x 2 target
    // takes the first four elements of a vector of five, while a source with too few elements
    // traps.
    static void assign(RealArray t, RealArray s) { realArrayAssign(t, s); }
    // Subscripts start at 1, the last one varying fastest. In the 3 x 4 array of 1..12, get(A, 2,
    // 3) reads flat index (2 - 1) * 4 + (3 - 1) = 6, which holds 7.
    template <class... A> static double get(RealArray a, A... s) { return realArrayGet(a, s...); }
    template <class... A> static void set(double v, RealArray a, A... s) { realArraySet(v, a, s...); }
    static int sizeDim(RealArray a, int i) { return realArraySizeDim(a, i); }
    // Sizes are integers whatever the elements are, so this returns an IntegerArray in every
    // family.
    static IntegerArray size(RealArray a) { return realArraySize(a); }
    static double scalar(RealArray a) { return realArrayScalar(a); }
    static int count(RealArray a) { return realArrayCount(a); }
    static int sameDims(RealArray a, RealArray b) { return realArraySameDims(a, b); }
    template <class... A> static RealArray fromScalars(int n, A... x) { return realArrayFromScalars(n, x...); }
    template <class... A> static RealArray construct(int n, A... x) { return realArrayConstruct(n, x...); }
    // k is the dimension to join along, counted from 1, and n the number of arrays that follow.
    // Sizes in the other dimensions have to agree.
    template <class... A> static RealArray cat(int k, int n, A... x) { return realArrayCat(k, n, x...); }
    static RealArray promote(RealArray a, int n) { return realArrayPromote(a, n); }
    static RealArray scalarToArray(double x, int n) { return realArrayScalarToArray(x, n); }
    // Each item is a code followed by its operands: one subscript for IndexScalar, first and last
    // for IndexRange, first, step and last for IndexRangeStep, an index array for IndexVector.
    // IndexEnd closes the list. IndexRangeStep 1, 2, 4 selects 1 and 3. A scalar item removes its
    // dimension from the result.
    template <class... A> static RealArray slice(RealArray a, A... items) { return realArraySlice(a, items...); }
    // Source first, then destination, the reverse of assign. Swapping them still compiles, since
    // both have the same type.
    template <class... A> static void assignSlice(RealArray s, RealArray d, A... items)
    {
        realArrayAssignSlice(s, d, items...);
    }
    template <class... A> static RealArray fill(double s, int k, A... d) { return realArrayFill(s, k, d...); }
    static RealArray fillInto(RealArray a, double s) { return realArrayFillInto(a, s); }
    // Repeats the whole of a under k new leading sizes: the vector {1, 2} with k = 1 and size 3
    // becomes 3 x 2.
    template <class... A> static RealArray fillArray(RealArray a, int k, A... d)
    {
        return realArrayFillArray(a, k, d...);
    }
    static RealArray vectorView(RealArray a) { return realArrayVectorView(a); }
    // Shares a's elements. A vector of 3 is seen as 3 x 1; an array of higher rank is cut to its
    // first two sizes, so 2 x 3 x 4 shows only its first 6 elements.
    static RealArray matrixView(RealArray a) { return realArrayMatrixView(a); }
    // Drops the first l dimensions and views block b, counted from 0, unlike subscripts. For the 3
    // x 4 array of 1..12, subArray(1, 1, A) is the second row, 5 to 8, and a store into it changes
    // A.
    static RealArray subArray(int l, int b, RealArray a) { return realArraySubArray(l, b, a); }
    static RealArray transpose(RealArray a) { return realArrayTranspose(a); }
    static RealArray symmetric(RealArray a) { return realArraySymmetric(a); }
    // The sizes come out reversed, 2 x 3 giving 3 x 2. A vector is returned as it is, sharing its
    // elements, so do not count on a fresh copy.
    static RealArray toColumnMajor(RealArray a) { return realArrayToColumnMajor(a); }
    static void columnMajorFill(RealArray t, RealArray a) { realArrayColumnMajorFill(t, a); }
    // The next free element of this family's pool. Tests compare it before and after a call to see
    // how many elements the call took.
    static double* poolTop() { return tempPoolState.realTop; }
};

struct IntegerFamily {
    using Array = IntegerArray;
    using Element = std::int32_t;
    static Element element(double v)
    {
        // The cast below would quietly turn 2.5 into 2, so a fractional fixture value is reported
        // first.
        EXPECT_EQ(v, std::trunc(v)) << "not an integer fixture value";
        return static_cast<Element>(v);
    }
    static void store(IntegerArray a, int i, double v) { a.data[i] = element(v); }
    // Every int32 converts to double exactly, so nothing is rounded here, and a fractional or NaN
    // expectation never matches.
    static bool is(std::int32_t actual, double expected) { return actual == expected; }
    static IntegerArray createFromDims(int k, const int* sizes) { return integerArrayCreateFromDims(k, sizes); }
    template <class... A> static IntegerArray createV(int k, A... sizes) { return integerArrayCreateV(k, sizes...); }
    static IntegerArray createMatrix(int r, int c) { return integerArrayCreateMatrix(r, c); }
    static IntegerArray createVector(int n) { return integerArrayCreateVector(n); }
    static IntegerArray createLike(IntegerArray a) { return integerArrayCreateLike(a); }
    static IntegerArray copyDims(int k, const int* sizes) { return integerArrayCopyDims(k, sizes); }
    static IntegerArray copy(IntegerArray a) { return integerArrayCopy(a); }
    static void assign(IntegerArray t, IntegerArray s) { integerArrayAssign(t, s); }
    template <class... A> static std::int32_t get(IntegerArray a, A... s) { return integerArrayGet(a, s...); }
    template <class... A> static void set(std::int32_t v, IntegerArray a, A... s) { integerArraySet(v, a, s...); }
    static int sizeDim(IntegerArray a, int i) { return integerArraySizeDim(a, i); }
    static IntegerArray size(IntegerArray a) { return integerArraySize(a); }
    static std::int32_t scalar(IntegerArray a) { return integerArrayScalar(a); }
    static int count(IntegerArray a) { return integerArrayCount(a); }
    static int sameDims(IntegerArray a, IntegerArray b) { return integerArraySameDims(a, b); }
    template <class... A> static IntegerArray fromScalars(int n, A... x)
    {
        // Each scalar is converted to int whatever type was deduced at the call; the other two
        // families pass theirs on unchanged.
        return integerArrayFromScalars(n, static_cast<int>(x)...);
    }
    template <class... A> static IntegerArray construct(int n, A... x) { return integerArrayConstruct(n, x...); }
    template <class... A> static IntegerArray cat(int k, int n, A... x) { return integerArrayCat(k, n, x...); }
    static IntegerArray promote(IntegerArray a, int n) { return integerArrayPromote(a, n); }
    static IntegerArray scalarToArray(std::int32_t x, int n) { return integerArrayScalarToArray(x, n); }
    template <class... A> static IntegerArray slice(IntegerArray a, A... items)
    {
        return integerArraySlice(a, items...);
    }
    template <class... A> static void assignSlice(IntegerArray s, IntegerArray d, A... items)
    {
        integerArrayAssignSlice(s, d, items...);
    }
    template <class... A> static IntegerArray fill(std::int32_t s, int k, A... d)
    {
        return integerArrayFill(s, k, d...);
    }
    static IntegerArray fillInto(IntegerArray a, std::int32_t s) { return integerArrayFillInto(a, s); }
    template <class... A> static IntegerArray fillArray(IntegerArray a, int k, A... d)
    {
        return integerArrayFillArray(a, k, d...);
    }
    static IntegerArray vectorView(IntegerArray a) { return integerArrayVectorView(a); }
    static IntegerArray matrixView(IntegerArray a) { return integerArrayMatrixView(a); }
    static IntegerArray subArray(int l, int b, IntegerArray a) { return integerArraySubArray(l, b, a); }
    static IntegerArray transpose(IntegerArray a) { return integerArrayTranspose(a); }
    static IntegerArray symmetric(IntegerArray a) { return integerArraySymmetric(a); }
    static IntegerArray toColumnMajor(IntegerArray a) { return integerArrayToColumnMajor(a); }
    static void columnMajorFill(IntegerArray t, IntegerArray a) { integerArrayColumnMajorFill(t, a); }
    static std::int32_t* poolTop() { return tempPoolState.integerTop; }
};

struct StringFamily {
    using Array = StringArray;
    using Element = const char*;
    static Element element(double v) { return valueText(static_cast<int>(v)); }
    // The cast only fits the text to the element type of data. The characters belong to the table
    // in valueText and are shared by every array holding that value, so they must not be written
    // through it.
    static void store(StringArray a, int i, double v) { a.data[i] = const_cast<char*>(element(v)); }
    static bool is(const char* actual, double expected)
    {
        // The tests on expected come first so that valueText is called only with values it
        // accepts; otherwise a plain mismatch would also record a failure there. Without the trunc
        // test, 2.5 would be cut to 2 and match the text of 2.
        return expected == std::trunc(expected) && expected >= -100 && expected < 1000 &&
               actual == valueText(static_cast<int>(expected));
    }
    static StringArray createFromDims(int k, const int* sizes) { return stringArrayCreateFromDims(k, sizes); }
    template <class... A> static StringArray createV(int k, A... sizes) { return stringArrayCreateV(k, sizes...); }
    static StringArray createMatrix(int r, int c) { return stringArrayCreateMatrix(r, c); }
    static StringArray createVector(int n) { return stringArrayCreateVector(n); }
    static StringArray createLike(StringArray a) { return stringArrayCreateLike(a); }
    static StringArray copyDims(int k, const int* sizes) { return stringArrayCopyDims(k, sizes); }
    static StringArray copy(StringArray a) { return stringArrayCopy(a); }
    static void assign(StringArray t, StringArray s) { stringArrayAssign(t, s); }
    template <class... A> static const char* get(StringArray a, A... s) { return stringArrayGet(a, s...); }
    template <class... A> static void set(const char* v, StringArray a, A... s) { stringArraySet(v, a, s...); }
    static int sizeDim(StringArray a, int i) { return stringArraySizeDim(a, i); }
    static IntegerArray size(StringArray a) { return stringArraySize(a); }
    static const char* scalar(StringArray a) { return stringArrayScalar(a); }
    static int count(StringArray a) { return stringArrayCount(a); }
    static int sameDims(StringArray a, StringArray b) { return stringArraySameDims(a, b); }
    template <class... A> static StringArray fromScalars(int n, A... x) { return stringArrayFromScalars(n, x...); }
    template <class... A> static StringArray construct(int n, A... x) { return stringArrayConstruct(n, x...); }
    template <class... A> static StringArray cat(int k, int n, A... x) { return stringArrayCat(k, n, x...); }
    static StringArray promote(StringArray a, int n) { return stringArrayPromote(a, n); }
    static StringArray scalarToArray(const char* x, int n) { return stringArrayScalarToArray(x, n); }
    template <class... A> static StringArray slice(StringArray a, A... items) { return stringArraySlice(a, items...); }
    template <class... A> static void assignSlice(StringArray s, StringArray d, A... items)
    {
        stringArrayAssignSlice(s, d, items...);
    }
    template <class... A> static StringArray fill(const char* s, int k, A... d) { return stringArrayFill(s, k, d...); }
    static StringArray fillInto(StringArray a, const char* s) { return stringArrayFillInto(a, s); }
    template <class... A> static StringArray fillArray(StringArray a, int k, A... d)
    {
        return stringArrayFillArray(a, k, d...);
    }
    static StringArray vectorView(StringArray a) { return stringArrayVectorView(a); }
    static StringArray matrixView(StringArray a) { return stringArrayMatrixView(a); }
    static StringArray subArray(int l, int b, StringArray a) { return stringArraySubArray(l, b, a); }
    static StringArray transpose(StringArray a) { return stringArrayTranspose(a); }
    static StringArray symmetric(StringArray a) { return stringArraySymmetric(a); }
    static StringArray toColumnMajor(StringArray a) { return stringArrayToColumnMajor(a); }
    static void columnMajorFill(StringArray t, StringArray a) { stringArrayColumnMajorFill(t, a); }
    // This pool holds the pointers, not characters, so taking twelve elements moves it by twelve
    // pointers.
    static char** poolTop() { return tempPoolState.stringPointerTop; }
};

// A pool array of family F holding the named fixture.
template <class F>
typename F::Array familyFixture(const char* name)
{
    const FixtureArray* f = findFixture(name);
    EXPECT_NE(f, nullptr) << name;
    // The failure is already recorded; the caller gets a descriptor of rank 0 with no storage
    // behind it.
    if (!f) return typename F::Array{0, nullptr, nullptr};
    typename F::Array r = F::createFromDims(f->ndims, f->dims);
    // The values go into new pool storage, converted by the family, so a test can overwrite the
    // result without changing the fixture.
    for (int i = 0; i < f->count; ++i) F::store(r, i, f->data[i]);
    return r;
}

// An array of family F of the given sizes and values.
template <class F>
typename F::Array familyArray(std::initializer_list<int> sizes, std::initializer_list<double> values)
{
    // Room for eight sizes, the most a caller may list. An empty list leaves k at 0 and makes a
    // rank 0 array, which has one element.
    int dims[8] = {};
    int k = 0;
    for (int s : sizes) dims[k++] = s;
    typename F::Array r = F::createFromDims(k, dims);
    int i = 0;
    for (double v : values) F::store(r, i++, v);
    // The list has to supply exactly as many values as the sizes call for, for example four for
    // {2, 2}.
    EXPECT_EQ(i, F::count(r));
    return r;
}

// Shape and elements of `actual` against sizes and values.
template <class F>
::testing::AssertionResult familyHolds(typename F::Array actual, int ndims, const int* dims, int count,
                                       const double* data, const char* what)
{
    // Rank is compared before sizes and count before elements, so each loop below runs only over
    // entries that both sides have. The first difference ends the check.
    if (actual.ndims != ndims)
        return ::testing::AssertionFailure() << what << ": ndims " << actual.ndims << " != " << ndims;
    for (int i = 0; i < ndims; ++i)
        if (actual.dims[i] != dims[i])
            return ::testing::AssertionFailure() << what << ": size " << i + 1 << " is " << actual.dims[i]
                                                 << ", expected " << dims[i];
    // The sizes already agree here, so this mainly catches an expected list of the wrong length,
    // such as five values for {2, 3}.
    if (F::count(actual) != count)
        return ::testing::AssertionFailure() << what << ": count " << F::count(actual) << " != " << count;
    // With a count of 0 no element is read, so empty arrays pass on shape alone. For strings the
    // message prints the characters, so it can show the same text on both sides when only the
    // pointers differ.
    for (int i = 0; i < count; ++i)
        if (!F::is(actual.data[i], data[i]))
            return ::testing::AssertionFailure() << what << ": element " << i << " is " << actual.data[i]
                                                 << ", expected " << data[i];
    return ::testing::AssertionSuccess();
}

// F has to be named at the call, as in familyMatches<F>(r, "A"), because it cannot be deduced from
// F::Array.
template <class F>
::testing::AssertionResult familyMatches(typename F::Array actual, const char* name)
{
    const FixtureArray* f = findFixture(name);
    if (!f) return ::testing::AssertionFailure() << "no fixture " << name;
    return familyHolds<F>(actual, f->ndims, f->dims, f->count, f->data, name);
}

template <class F>
::testing::AssertionResult familyHolds(typename F::Array actual, std::initializer_list<int> sizes,
                                       std::initializer_list<double> values)
{
    // Literal expectations are limited to eight sizes and 64 values by these two buffers.
    int dims[8] = {};
    int k = 0;
    for (int s : sizes) dims[k++] = s;
    double data[64] = {};
    int n = 0;
    for (double v : values) data[n++] = v;
    // n is the length of the list, not the product of the sizes, so a list that is too short or
    // too long fails the count check.
    return familyHolds<F>(actual, k, dims, n, data, "array");
}
