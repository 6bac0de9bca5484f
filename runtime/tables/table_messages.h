// Error texts of the table routines. Each is formatted with a bounded write
// into messageBuffer, the text buffer that the tables share with the
// matrix-file library (cut to its capacity), and reported through errorTrap.
#pragma once

// Formats the text and leaves it in messageBuffer.
void tableMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats the text into messageBuffer and ends the block call with it.
[[noreturn]] void tableFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A name as the messages show it: an absent name reads "NoName", the text
// that means "no name given" everywhere else.
inline const char* shownTableName(const char* name) { return name ? name : "NoName"; }
