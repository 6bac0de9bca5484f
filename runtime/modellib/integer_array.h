// Integer array operations: the Real family's operations with int32
// elements, the integer range and the conversion from a buffer of doubles.
// Boolean arrays are Integer arrays of 0 and 1 (boolean_array.h).
//
// Sizes, subscripts and counts are int32; where their number varies they
// follow their count in the argument list. Integer values passed through a
// variable argument list are ints, arrays their records.
//
// Storage: "new" results take fresh sizes and elements from the temporary
// pools (elements from integerPool); views share the argument's elements;
// the Into forms and the element stores write an existing target and
// allocate nothing.
//
// Arithmetic wraps in two's complement (sums, products, scaling, matrix
// products, powers): a result that leaves the int32 range is its value
// modulo 2^32, never undefined. Operands that break an operation's contract
// (subscripts outside their dimension, sizes that do not agree, negative
// counts, Max or Min of an empty array, a negative power) are reported
// through errorTrap.
#pragma once

#include <cstdint>

#include "array_core.h"

inline std::int32_t integerArraySameDims(IntegerArray a, IntegerArray b) { return arraySameDims(a, b); }
inline std::int32_t integerArrayCount(IntegerArray a) { return arrayCount(a); }

// Constructors, access and shape.
IntegerArray integerArrayCopyDims(std::int32_t k, const std::int32_t* sizes);  // data null
IntegerArray integerArrayCreateFromDims(std::int32_t k, const std::int32_t* sizes);
IntegerArray integerArrayCreateV(std::int32_t k, ...);  // sizes d1, ..., dk
IntegerArray integerArrayCreateMatrix(std::int32_t rows, std::int32_t columns);
IntegerArray integerArrayCreateVector(std::int32_t n);
IntegerArray integerArrayCreateLike(IntegerArray a);
IntegerArray integerArrayCopy(IntegerArray a);
// The first Count(target) elements of source, in order, whatever the shapes.
void integerArrayAssign(IntegerArray target, IntegerArray source);
std::int32_t integerArrayGet(IntegerArray a, ...);  // one subscript per dimension
void integerArraySet(std::int32_t value, IntegerArray a, ...);
std::int32_t integerArraySizeDim(IntegerArray a, std::int32_t i);  // i from 1
IntegerArray integerArraySize(IntegerArray a);  // vector of the ndims sizes
std::int32_t integerArrayScalar(IntegerArray a);  // the first element
// The sizes, then each element as a Real element ("[p, 1] = value", %G).
void integerArrayPrint(IntegerArray a);

// Building, joining, slicing and filling.
IntegerArray integerArrayFromScalars(std::int32_t n, ...);  // n int values
IntegerArray integerArrayConstruct(std::int32_t n, ...);    // n arrays of one shape
IntegerArray integerArrayCat(std::int32_t k, std::int32_t n, ...);  // along dimension k
IntegerArray integerArrayPromote(IntegerArray a, std::int32_t n);  // view, sizes of 1 appended
IntegerArray integerArrayScalarToArray(std::int32_t x, std::int32_t n);
IntegerArray integerArraySlice(IntegerArray a, ...);  // subscript items, IndexEnd
void integerArrayAssignSlice(IntegerArray source, IntegerArray destination, ...);
IntegerArray integerArrayFill(std::int32_t s, std::int32_t k, ...);  // sizes d1, ..., dk
IntegerArray integerArrayFillInto(IntegerArray a, std::int32_t s);
IntegerArray integerArrayFillArray(IntegerArray a, std::int32_t k, ...);  // leading sizes

// Views, wrappers and column-major copies.
IntegerArray integerArrayVectorView(IntegerArray a);
IntegerArray integerArrayMatrixView(IntegerArray a);
IntegerArray integerArraySubArray(std::int32_t leading, std::int32_t block, IntegerArray a);
IntegerArray integerArrayWrap(std::int32_t* buffer, std::int32_t k, ...);  // sizes d1, ..., dk
// A itself when it has fewer than two dimensions.
IntegerArray integerArrayToColumnMajor(IntegerArray a);
void integerArrayColumnMajorFill(IntegerArray target, IntegerArray a);

// Arithmetic, reductions and algebra.
IntegerArray integerArrayAddInto(IntegerArray target, IntegerArray a, IntegerArray b);
IntegerArray integerArraySubInto(IntegerArray target, IntegerArray a, IntegerArray b);
IntegerArray integerArrayScaleInto(IntegerArray target, IntegerArray a, std::int32_t s);
IntegerArray integerArrayNegInto(IntegerArray target, IntegerArray a);
IntegerArray integerArrayAdd(IntegerArray a, IntegerArray b);
IntegerArray integerArraySub(IntegerArray a, IntegerArray b);
IntegerArray integerArrayScale(IntegerArray a, std::int32_t s);
IntegerArray integerArrayNeg(IntegerArray a);
std::int32_t integerArraySum(IntegerArray a);
std::int32_t integerArraySumAbs(IntegerArray a);
std::int32_t integerArrayProduct(IntegerArray a);
std::int32_t integerArrayMax(IntegerArray a);  // from element 0
std::int32_t integerArrayMin(IntegerArray a);
std::int32_t integerArrayDot(IntegerArray u, IntegerArray v);
IntegerArray integerArrayOuterProduct(IntegerArray u, IntegerArray v);
IntegerArray integerArrayMulMMInto(IntegerArray target, IntegerArray a, IntegerArray b);
IntegerArray integerArrayMulMVInto(IntegerArray target, IntegerArray a, IntegerArray v);
IntegerArray integerArrayMulVMInto(IntegerArray target, IntegerArray v, IntegerArray a);
IntegerArray integerArrayMulMM(IntegerArray a, IntegerArray b);
IntegerArray integerArrayMulMV(IntegerArray a, IntegerArray v);
IntegerArray integerArrayMulVM(IntegerArray v, IntegerArray a);
IntegerArray integerArrayTranspose(IntegerArray a);
IntegerArray integerArraySymmetric(IntegerArray a);
IntegerArray integerArrayDiagonal(IntegerArray v);
IntegerArray integerArrayIdentity(std::int32_t n);
IntegerArray integerArrayCross(IntegerArray x, IntegerArray y);
IntegerArray integerArraySkew(IntegerArray x);
// A itself for k = 1, the identity for k = 0.
IntegerArray integerArrayPower(IntegerArray a, std::int32_t k);

// start, start + step, ... up to end, exact. Empty for a zero step, or when
// the count does not fit in int32.
IntegerArray integerArrayRange(std::int32_t start, std::int32_t end, std::int32_t step);
// An array of sizes d1..dk holding values[i] truncated toward zero, held at
// the int32 limits; NaN gives 0. (realArrayToInteger floors instead.)
IntegerArray integerArrayFromRealValues(const double* values, std::int32_t k, ...);
