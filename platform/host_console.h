// The host's console: what blocks print through mexPrintf.
//
// Text is echoed to the host's terminal (standard error by default, so that a
// block's standard output stays its own) and, while capturing is on, kept in a
// fixed buffer for tests. Nothing is allocated.
#pragma once

#include <cstddef>
#include <cstdio>

extern "C" {
// Where mexPrintf echoes; null turns the echo off.
void hostConsoleSetEcho(std::FILE* stream);
// Start or stop keeping the text; starting clears what was kept.
void hostConsoleCapture(int on);
// The text kept since capturing started or was last cleared.
const char* hostConsoleText();
std::size_t hostConsoleLength();
void hostConsoleClear();
// Set when more text arrived than the capture buffer holds.
int hostConsoleOverflowed();
}
