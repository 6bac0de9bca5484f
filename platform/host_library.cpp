// The host's side of the matrix access and the console routines.
#include "host_block.h"
#include "host_console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t kCaptureCapacity = 4u << 20;
constinit char captureBuffer[kCaptureCapacity + 1] = {};
constinit std::size_t captureLength = 0;
constinit int capturing = 0;
constinit int captureOverflow = 0;
constinit std::FILE* echoStream = nullptr;
constinit int echoChosen = 0;

void keep(const char* text, std::size_t length)
{
    std::size_t room = kCaptureCapacity - captureLength;
    if (length > room) {
        length = room;
        captureOverflow = 1;
    }
    std::memcpy(captureBuffer + captureLength, text, length);
    captureLength += length;
    captureBuffer[captureLength] = '\0';
}

}  // namespace

extern "C" {

double* mxGetPr(const HostMatrix* matrix) { return matrix ? matrix->data : nullptr; }

std::size_t mxGetM(const HostMatrix* matrix) { return matrix ? matrix->rows : 0; }

int mexPrintf(const char* format, ...)
{
    char local[4096];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(local, sizeof local, format, args);
    va_end(args);
    if (n < 0) return n;
    std::size_t length = static_cast<std::size_t>(n);
    const char* text = local;
    if (length >= sizeof local) {
        // Long text: echo and keep only what fits; this path is for printers
        // whose output exceeds the local buffer, which the block never makes.
        length = sizeof local - 1;
    }
    std::FILE* echo = echoChosen ? echoStream : stderr;
    if (echo) {
        std::fwrite(text, 1, length, echo);
        std::fflush(echo);
    }
    if (capturing) keep(text, length);
    return n;
}

void hostConsoleSetEcho(std::FILE* stream)
{
    echoStream = stream;
    echoChosen = 1;
}

void hostConsoleCapture(int on)
{
    capturing = on;
    hostConsoleClear();
}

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
