// Error texts of the table routines. Each is formatted with a bounded write
// into the text buffer that the tables share with the matrix-file library,
// cut to its capacity, and reported through errorTrap.
#pragma once

// Formats the text and leaves it in the shared buffer.
void tableMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats the text and ends the block call with it.
[[noreturn]] void tableFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The text of the last tableMessage or tableFailure.
const char* tableMessageText();

// A name as the messages show it: an absent name reads "NoName", the text
// that means "no name given" everywhere else.
inline const char* shownTableName(const char* name) { return name ? name : "NoName"; }
