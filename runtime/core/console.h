// Console printers, the message-line printers of the numeric code, the error
// trap and the model's run-time services.
#pragma once

#include <csetjmp>

// Console printers (command window).
void printLine(const char* text);
void printText(const char* text);
void printLabelValue(const char* label, double value);
void printLabelInteger(const char* label, int value);
void printMatrixElement(const char* name, long row, long column, double value);
int printLabelValueStatus(const char* label, double value);
void printVector(const char* name, const double* values, int n);
void printMatrix(const char* name, const double* a, int rows, int columns, int leadingDimension);

// Message-line printers: blank-padded texts with explicit lengths (trailing
// arguments), one line of at most 199 characters.
void printMessageLine(const char* text, int length);
void printMessageLineReal(const char* text, const double* value, int length);
void printMessageLineRealText(const char* text1, const double* value, const char* text2,
                              int length1, int length2);
void printMessageLineInteger(const char* text, const int* value, int length);
void printMessageLineVector(const char* text, const double* values, const int* n, int length);
int copyMessageText(const char* source, int length, char* destination, int capacity);
void scatterColumn(double* destination, int leadingDimension, int unused, const int* rowIndex,
                   const double* source, int n);

// Error trap: report (unless LogQuiet), set ErrorFailed and unwind to the most
// recently armed handler.
[[noreturn]] void errorTrap(const char* message);

// Services to model code.
[[noreturn]] void raiseModelError(const char* message);
[[noreturn]] void raiseModelErrorFormatted(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
void printModelText(const char* text);
void printModelTextFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
void terminateSimulation(const char* text);
void requestRestart();
void noOperation();
int returnZero();

// A model arms its own handler around an evaluation that may trap: it saves
// the caller's context, arms errorJumpBuffer with setjmp, and restores the
// saved context afterwards.
void saveErrorHandler(std::jmp_buf saved);
void restoreErrorHandler(const std::jmp_buf saved);
