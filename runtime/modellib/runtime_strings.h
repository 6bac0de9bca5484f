// Run-time strings: the texts that model code builds while it evaluates
// (concatenations, formatted numbers, empty strings of a given capacity).
//
// They live in stringBuffer (temp_pools.h), taken through stringBufferTop in
// allocation order without alignment: a string of n characters takes n + 1
// bytes, its NUL included. They vanish with the next tempPoolsReset;
// tempPoolMark and tempPoolRestore leave the buffer alone, so a string made
// inside a marked section survives its restore.
//
// Every allocation checks the buffer: a negative length or a string that
// does not fit is reported through errorTrap (except by stringAllocChecked,
// which answers null), and the buffer is then left as it was.
#pragma once

#include <cstdint>

// The empty string that stringOrEmpty gives for a missing string.
extern const char emptyString[1];

// s, or emptyString when s is null.
const char* stringOrEmpty(const char* s);

// n + 1 bytes, contents undefined. The whole buffer may be used.
char* stringAlloc(std::int32_t n);
// As stringAlloc, with the first byte NUL: an empty string of capacity n.
char* stringAllocEmpty(std::int32_t n);
// As stringAllocEmpty when u + n + 1 < 10000 with u bytes already taken
// (the last byte of the buffer is never handed out here); otherwise null,
// also for a negative n, and the buffer is left untouched.
char* stringAllocChecked(std::int32_t n);

// A new string holding a followed by b; a null text counts as empty.
char* stringConcat(const char* a, const char* b);

// x formatted as the C library's "%*.*g" with width and precision, into a
// string of exactly the formatted length. A negative width left-aligns, a
// negative precision takes the default.
char* realToString(double x, std::int32_t width, std::int32_t precision);
// i formatted as "%*.*ld" with width and precision.
char* integerToString(std::int32_t i, std::int32_t width, std::int32_t precision);
