// String array operations: the structural operations of the Real family
// (construction, access, joining, slicing, filling, views, transposes and
// column-major copies) over elements that are pointers to NUL-terminated
// strings. There is no arithmetic.
//
// Every operation moves pointers only: copying an element, a slice or a
// whole array (stringArrayCopy included) shares the characters with the
// source, and no operation copies or writes characters. An element may
// point into the run-time string buffer (runtime_strings.h), into static
// text or into storage of the caller; the array does not own it. Strings
// are taken as const texts and stored as they are.
//
// Sizes, subscripts and counts are int32; where their number varies they
// follow their count in the argument list. Strings passed through a
// variable argument list are pointers, arrays their records. New element
// slots come from stringPointerPool, sizes from dimsPool. Operands that
// break an operation's contract are reported through errorTrap.
#pragma once

#include <cstdint>

#include "array_core.h"

inline std::int32_t stringArraySameDims(StringArray a, StringArray b) { return arraySameDims(a, b); }
inline std::int32_t stringArrayCount(StringArray a) { return arrayCount(a); }

// Constructors, access and shape.
StringArray stringArrayCopyDims(std::int32_t k, const std::int32_t* sizes);  // data null
StringArray stringArrayCreateFromDims(std::int32_t k, const std::int32_t* sizes);
StringArray stringArrayCreateV(std::int32_t k, ...);  // sizes d1, ..., dk
StringArray stringArrayCreateMatrix(std::int32_t rows, std::int32_t columns);
StringArray stringArrayCreateVector(std::int32_t n);
StringArray stringArrayCreateLike(StringArray a);
StringArray stringArrayCopy(StringArray a);  // sizes and pointers; characters shared
// The first Count(target) element pointers of source, in order.
void stringArrayAssign(StringArray target, StringArray source);
const char* stringArrayGet(StringArray a, ...);  // one subscript per dimension
void stringArraySet(const char* value, StringArray a, ...);  // stores the pointer
std::int32_t stringArraySizeDim(StringArray a, std::int32_t i);  // i from 1
IntegerArray stringArraySize(StringArray a);  // vector of the ndims sizes
const char* stringArrayScalar(StringArray a);  // the first element
// The sizes as the Real family prints them, then each element on a line of
// its own; a null element prints as an empty line.
void stringArrayPrint(StringArray a);

// Building, joining, slicing and filling.
StringArray stringArrayFromScalars(std::int32_t n, ...);  // n string pointers
StringArray stringArrayConstruct(std::int32_t n, ...);    // n arrays of one shape
StringArray stringArrayCat(std::int32_t k, std::int32_t n, ...);  // along dimension k
StringArray stringArrayPromote(StringArray a, std::int32_t n);  // view, sizes of 1 appended
StringArray stringArrayScalarToArray(const char* s, std::int32_t n);
StringArray stringArraySlice(StringArray a, ...);  // subscript items, IndexEnd
void stringArrayAssignSlice(StringArray source, StringArray destination, ...);
StringArray stringArrayFill(const char* s, std::int32_t k, ...);  // sizes d1, ..., dk
StringArray stringArrayFillInto(StringArray a, const char* s);
StringArray stringArrayFillArray(StringArray a, std::int32_t k, ...);  // leading sizes

// Views, transposes and column-major copies.
StringArray stringArrayVectorView(StringArray a);
StringArray stringArrayMatrixView(StringArray a);
StringArray stringArraySubArray(std::int32_t leading, std::int32_t block, StringArray a);
StringArray stringArrayTranspose(StringArray a);
StringArray stringArraySymmetric(StringArray a);  // mirrored from the upper triangle
// A itself when it has fewer than two dimensions.
StringArray stringArrayToColumnMajor(StringArray a);
void stringArrayColumnMajorFill(StringArray target, StringArray a);
