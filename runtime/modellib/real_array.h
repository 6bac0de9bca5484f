// Real array operations. Sizes, subscripts and counts are int32; where their
// number varies they follow their count in the argument list. Values passed
// through a variable argument list must have the stated type (double values
// as doubles, sizes and subscripts as int).
//
// Storage: "new" results take fresh sizes and elements from the temporary
// pools; views share the argument's elements; the Into forms and the element
// stores write an existing target and allocate nothing.
#pragma once

#include <cstdint>

#include "array_core.h"

// Constructors, access and shape.
RealArray realArrayCopyDims(std::int32_t k, const std::int32_t* sizes);  // data null
RealArray realArrayCreateFromDims(std::int32_t k, const std::int32_t* sizes);
RealArray realArrayCreateV(std::int32_t k, ...);
RealArray realArrayCreateMatrix(std::int32_t rows, std::int32_t columns);
RealArray realArrayCreateVector(std::int32_t n);
RealArray realArrayCreateLike(RealArray a);
RealArray realArrayCopy(RealArray a);
void realArrayAssign(RealArray target, RealArray source);
double realArrayGet(RealArray a, ...);
void realArraySet(double value, RealArray a, ...);
std::int32_t realArraySizeDim(RealArray a, std::int32_t i);
IntegerArray realArraySize(RealArray a);
double realArrayScalar(RealArray a);
void realArrayPrint(RealArray a);

// Building, joining, slicing and filling.
RealArray realArrayFromScalars(std::int32_t n, ...);
RealArray realArrayConstruct(std::int32_t n, ...);
RealArray realArrayCat(std::int32_t k, std::int32_t n, ...);
RealArray realArrayPromote(RealArray a, std::int32_t n);
RealArray realArrayScalarToArray(double x, std::int32_t n);
RealArray realArraySlice(RealArray a, ...);
void realArrayAssignSlice(RealArray source, RealArray destination, ...);
RealArray realArrayFill(double s, std::int32_t k, ...);
RealArray realArrayFillInto(RealArray a, double s);
RealArray realArrayFillArray(RealArray a, std::int32_t k, ...);

// Views, wrappers and copies to plain buffers.
RealArray realArrayVectorView(RealArray a);
RealArray realArrayMatrixView(RealArray a);
RealArray realArraySubArray(std::int32_t leading, std::int32_t block, RealArray a);
RealArray realArrayWrap(double* buffer, std::int32_t k, ...);
void realArrayCopyOut(double* buffer, RealArray a);
RealArray realArrayToColumnMajor(RealArray a);
void realArrayColumnMajorFill(RealArray target, RealArray a);

// Arithmetic, reductions and algebra.
RealArray realArrayAddInto(RealArray target, RealArray a, RealArray b);
RealArray realArraySubInto(RealArray target, RealArray a, RealArray b);
RealArray realArrayScaleInto(RealArray target, RealArray a, double s);
RealArray realArrayNegInto(RealArray target, RealArray a);
RealArray realArrayAdd(RealArray a, RealArray b);
RealArray realArraySub(RealArray a, RealArray b);
RealArray realArrayScale(RealArray a, double s);
RealArray realArrayNeg(RealArray a);
RealArray realArrayDivScalar(RealArray a, double s);
double realArraySum(RealArray a);
double realArraySumAbs(RealArray a);
double realArrayProduct(RealArray a);
double realArrayMax(RealArray a);
double realArrayMin(RealArray a);
double realArrayRelDiffSum(RealArray a, RealArray b);
double realArrayDot(RealArray u, RealArray v);
RealArray realArrayOuterProduct(RealArray u, RealArray v);
RealArray realArrayMulMMInto(RealArray target, RealArray a, RealArray b);
RealArray realArrayMulMVInto(RealArray target, RealArray a, RealArray v);
RealArray realArrayMulVMInto(RealArray target, RealArray v, RealArray a);
RealArray realArrayMulMM(RealArray a, RealArray b);
RealArray realArrayMulMV(RealArray a, RealArray v);
RealArray realArrayMulVM(RealArray v, RealArray a);
RealArray realArrayTranspose(RealArray a);
RealArray realArraySymmetric(RealArray a);
RealArray realArrayDiagonal(RealArray v);
RealArray realArrayIdentity(std::int32_t n);
RealArray realArrayCross(RealArray x, RealArray y);
RealArray realArraySkew(RealArray x);
RealArray realArrayPower(RealArray a, std::int32_t k);

// Ranges and conversions.
RealArray realArrayRange(double start, double end, double step);
RealArray realArrayLinspace(double x1, double x2, std::int32_t n);
RealArray realArrayFromInteger(IntegerArray a);
IntegerArray realArrayToInteger(RealArray a);
// floor(x) as int32, held at the int32 limits; NaN gives 0.
std::int32_t realFloorToInteger(double x);
