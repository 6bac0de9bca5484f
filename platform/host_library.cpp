// The host's side of the matrix access and the console routines.
#include "host_block.h"
#include "host_console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Gives blocks null-tolerant access to matrices and a printf-style console. Each message is
// formatted once for the echo stream, or just measured when the echo is off, and again into a
// fixed static buffer while capturing is on. The capture functions share that buffer, its length
// and an overflow flag, and the text stays null-terminated after every append or clear. The
// capacity is 4 * 2^20 = 4194304 characters, with one more byte for the terminator.
constexpr std::size_t kCaptureCapacity = 4u << 20;
constinit char captureBuffer[kCaptureCapacity + 1] = {};
constinit std::size_t captureLength = 0;
constinit int capturing = 0;
constinit int captureOverflow = 0;
constinit std::FILE* echoStream = nullptr;
// Tells a null stream that was chosen, meaning no echo, from no choice yet, meaning stderr.
constinit int echoChosen = 0;

}  // namespace

extern "C" {

double* mxGetPr(const HostMatrix* matrix) { return matrix ? matrix->data : nullptr; }

std::size_t mxGetM(const HostMatrix* matrix) { return matrix ? matrix->rows : 0; }

int mexPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list forCapture;
    // Formatting consumes args, so the second pass needs its own copy, taken before the first.
    va_copy(forCapture, args);
    std::FILE* echo = echoChosen ? echoStream : stderr;
    int n;
    if (echo) {
        n = std::vfprintf(echo, format, args);
        std::fflush(echo);
    } else {
        // With no buffer this only computes the length, so the return value is the same with the
        // echo off.
        n = std::vsnprintf(nullptr, 0, format, args);
    }
    if (capturing && n >= 0) {
        std::size_t room = kCaptureCapacity - captureLength;
        // Returns the full length even when the text is cut: with room 10 and a 15-character
        // message, 10 characters and the terminator are written, stored is 15, kept drops to 10
        // and the overflow flag is set.
        int stored = std::vsnprintf(captureBuffer + captureLength, room + 1, format, forCapture);
        if (stored >= 0) {
            std::size_t kept = static_cast<std::size_t>(stored);
            if (kept > room) {
                kept = room;
                captureOverflow = 1;
            }
            captureLength += kept;
            captureBuffer[captureLength] = '\0';
        }
    }
    va_end(forCapture);
    va_end(args);
    return n;
}

void hostConsoleSetEcho(std::FILE* stream)
{
    echoStream = stream;
    echoChosen = 1;
}

void hostConsoleCapture(int on)
{
    // The buffer is cleared on stopping as well as on starting, so read the text before switching
    // capture off.
    capturing = on;
    hostConsoleClear();
}

// Points into the live buffer: later captured output extends the text and a clear empties it, so
// copy what must last.
const char* hostConsoleText() { return captureBuffer; }

std::size_t hostConsoleLength() { return captureLength; }

void hostConsoleClear()
{
    captureLength = 0;
    captureBuffer[0] = '\0';
    captureOverflow = 0;
}

int hostConsoleOverflowed() { return captureOverflow; }

}  // extern "C"
