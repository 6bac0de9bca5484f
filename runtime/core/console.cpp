// Console printers, message-line printers and the model's run-time services.
#include "console.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "block_state.h"
#include "host_block.h"

namespace {

// Turns messages and numbers into command-window text through mexPrintf and passes the model's
// error and stop requests on through runtimeErrorCode. The message-line printers build each line
// in a stack buffer: copyMessageText takes a counted, blank-padded text, appendFormatted adds a
// number and printLine sends the result. Model errors end in errorTrap, which leaves by longjmp
// and never returns to its caller; termination and restart requests only set the code and return.
constexpr int kMessageLineCapacity = 200;
constexpr int kFormattedCapacity = 4000;

// Appends printf output at *position of a buffer of the given capacity,
// advancing *position by what was stored (never past the terminating zero).
void appendFormatted(char* buffer, int capacity, int* position, const char* format, double value)
{
    if (*position >= capacity - 1) return;
    int room = capacity - *position;
    // The result is the untruncated length, so n >= room means a cut. With capacity 200 and
    // position 195, eight characters store four and move the position to 199, the terminator.
    int n = std::snprintf(buffer + *position, static_cast<std::size_t>(room), format, value);
    if (n < 0) return;
    *position += n < room ? n : room - 1;
}

}  // namespace

void printLine(const char* text) { mexPrintf("%s\n", text); }

void printText(const char* text) { mexPrintf("%s", text); }

void printLabelValue(const char* label, double value) { mexPrintf("%s %.16G\n", label, value); }

void printLabelInteger(const char* label, int value)
{
    mexPrintf("%s, %li\n", label, static_cast<long>(value));
}

void printMatrixElement(const char* name, long row, long column, double value)
{
    mexPrintf("%s[%li, %li] = %G\n", name, row, column, value);
}

int printLabelValueStatus(const char* label, double value)
{
    printLabelValue(label, value);
    return 0;
}

void printVector(const char* name, const double* values, int n)
{
    mexPrintf("%s = {", name);
    for (int j = 0; j < n; ++j) mexPrintf(j > 0 ? ", %G" : "%G", values[j]);
    mexPrintf("}\n");
}

void printMatrix(const char* name, const double* a, int rows, int columns, int leadingDimension)
{
    mexPrintf("%s = {\n", name);
    for (int i = 1; i <= rows; ++i) {
        mexPrintf("{");
        for (int j = 1; j <= columns; ++j) {
            // Column-major storage: with leadingDimension 4, row 2 of column 3 is a[1 + 2 * 4] =
            // a[9].
            double v = a[(i - 1) + static_cast<long>(j - 1) * leadingDimension];
            mexPrintf(j > 1 ? ", %G" : "%G", v);
        }
        mexPrintf(i < rows ? "}, \n" : "}\n");
    }
    mexPrintf("};\n");
}

// Stops at length, at a zero byte or after capacity - 2 characters, then drops trailing blanks but
// keeps the first character, so that a lone blank survives as printMessageLineVector's indent. The
// stored length returned is the caller's next write position.
int copyMessageText(const char* source, int length, char* destination, int capacity)
{
    if (capacity <= 0) return 0;
    int limit = length < capacity - 2 ? length : capacity - 2;
    int n = 0;
    while (n < limit && source[n] != '\0') {
        destination[n] = source[n];
        ++n;
    }
    while (n > 1 && destination[n - 1] == ' ') --n;
    destination[n] = '\0';
    return n;
}

void printMessageLine(const char* text, int length)
{
    char buffer[kMessageLineCapacity];
    copyMessageText(text, length, buffer, kMessageLineCapacity);
    printLine(buffer);
}

void printMessageLineReal(const char* text, const double* value, int length)
{
    char buffer[kMessageLineCapacity];
    // A limit of 180 stores at most 178 characters and leaves 22 bytes for the number; a long one
    // such as -1.23457E-308 takes 14 with its blank.
    int n = copyMessageText(text, length, buffer, 180);
    appendFormatted(buffer, kMessageLineCapacity, &n, " %G", *value);
    printLine(buffer);
}

void printMessageLineRealText(const char* text1, const double* value, const char* text2,
                              int length1, int length2)
{
    char buffer[kMessageLineCapacity];
    int n = copyMessageText(text1, length1, buffer, 180);
    appendFormatted(buffer, kMessageLineCapacity, &n, " %G", *value);
    copyMessageText(text2, length2, buffer + n, kMessageLineCapacity - n);
    printLine(buffer);
}

void printMessageLineInteger(const char* text, const int* value, int length)
{
    char buffer[kMessageLineCapacity];
    int n = copyMessageText(text, length, buffer, 185);
    int room = kMessageLineCapacity - n;
    std::snprintf(buffer + n, static_cast<std::size_t>(room), " %ld", static_cast<long>(*value));
    printLine(buffer);
}

void printMessageLineVector(const char* text, const double* values, const int* n, int length)
{
    char buffer[kMessageLineCapacity];
    const int cap = kMessageLineCapacity;
    int count = 0;
    int pos = copyMessageText(text, length, buffer, cap);
    pos += copyMessageText("{", 1, buffer + pos, cap - pos);
    for (int j = 0; j < *n; ++j) {
        if (j > 0) pos += copyMessageText(",", 1, buffer + pos, cap - pos);
        // A line holds five values. The values 1 to 7 print as "{ 1, 2, 3, 4, 5," and "  6, 7 }",
        // the comma being appended before the break.
        if (count >= 5) {
            printLine(buffer);
            pos = copyMessageText(" ", 1, buffer, cap);
            count = 0;
        }
        // Near the end of the buffer the remaining values are dropped and the line is closed.
        if (pos + 20 >= cap) break;
        appendFormatted(buffer, cap, &pos, " %G", values[j]);
        ++count;
    }
    pos += copyMessageText(" }", 2, buffer + pos, cap - pos);
    printLine(buffer);
}

// Writes one element per column and leaves the others alone: source[k - 1] goes to column k, row
// rowIndex[k - 1], counted from 1. With leadingDimension 3 and rows {2, 1} that is destination[1]
// and destination[3].
void scatterColumn(double* destination, int leadingDimension, int /*unused*/, const int* rowIndex,
                   const double* source, int n)
{
    for (int k = 1; k <= n; ++k)
        destination[(rowIndex[k - 1] - 1) + static_cast<long>(k - 1) * leadingDimension] =
            source[k - 1];
}

void errorTrap(const char* message)
{
    // LogQuiet suppresses only the text; the code and the jump still follow.
    if (!(logFlags & LogQuiet)) {
        printLabelValue("The following error was detected at time:", currentTime);
        printLine(message);
    }
    runtimeErrorCode = ErrorFailed;
    // longjmp is defined only while the function that called setjmp is still active.
    if (!errorHandlerArmed) {
        std::fprintf(stderr, "Plovix: internal error: error trap raised outside a model call\n");
        std::abort();
    }
    std::longjmp(errorJumpBuffer, 1);
}

void raiseModelError(const char* message) { errorTrap(message); }

void raiseModelErrorFormatted(const char* format, ...)
{
    char buffer[kFormattedCapacity];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    // Has to come before errorTrap, since nothing after that call runs.
    va_end(args);
    errorTrap(buffer);
}

void printModelText(const char* text) { printText(text); }

void printModelTextFormatted(const char* format, ...)
{
    char buffer[kFormattedCapacity];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    printText(buffer);
}

void terminateSimulation(const char* text)
{
    printLine("Simulation successfully terminated");
    printLine(text);
    runtimeErrorCode = ErrorTerminate;
}

void requestRestart() { runtimeErrorCode = ErrorRestart; }

void noOperation() {}

int returnZero() { return 0; }

// An array parameter is a pointer, so the size must come from the type, not from saved.
// errorHandlerArmed is not part of the copy.
void saveErrorHandler(std::jmp_buf saved) { std::memcpy(saved, errorJumpBuffer, sizeof(std::jmp_buf)); }

void restoreErrorHandler(const std::jmp_buf saved)
{
    std::memcpy(errorJumpBuffer, saved, sizeof(std::jmp_buf));
}
