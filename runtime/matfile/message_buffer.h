// The one error text of the matrix-file library, which the table routines
// write too. Every failure formats its description into it; the caller decides
// whether to show it.
#pragma once

#include <cstdarg>

// 500 characters, "No message." until the first failure. A longer description
// is cut to 499 characters and the terminator.
constexpr int MessageBufferSize = 500;
extern char messageBuffer[MessageBufferSize];

// Formats a description into messageBuffer (printf conventions).
void formatMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void formatMessageList(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));

// The C library's description of the current errno. Call it before any other
// library call can change errno.
const char* systemErrorText();

// A text slot that may have no value: an absent text shows as "".
inline const char* shownText(const char* text) { return text ? text : ""; }

// The file name of an output, which is null for standard output.
inline const char* shownFileName(const char* fileName) { return fileName ? fileName : "stdout"; }
