// Test helpers around errorTrap: a body run with the error handler armed, and
// the command-window text the trap printed. The folders' own helpers shape
// that text as their tests compare it.
#pragma once

#include <csetjmp>
#include <string>

#include "capture.h"
#include "core/block_state.h"

// Runs body with errorJumpBuffer armed; true when errorTrap jumped out of it.
// The body runs between setjmp and the jump, so it keeps to plain data: it
// captures by reference and makes no object with a destructor.
template <class F>
bool trapped(F&& body)
{
    if (setjmp(errorJumpBuffer) != 0) {
        errorHandlerArmed = 0;
        return true;
    }
    errorHandlerArmed = 1;
    body();
    errorHandlerArmed = 0;
    return false;
}

// The line errorTrap prints before its message at time 0.
inline constexpr const char kTrapTimeLine[] = "The following error was detected at time: 0\n";

// Runs body as trapped does, with the console captured, no log flags and the
// time at 0; true when it trapped, with the whole text printed in *text.
template <class F>
bool trappedText(F&& body, std::string* text)
{
    ConsoleCapture console;
    logFlags = 0;
    currentTime = 0.0;
    if (!trapped(body)) return false;
    *text = console.take();
    return true;
}

// What a body run by runTrapped did: whether it ended in the trap, the text
// the trap reported (its time line and final newline taken off), and all
// that was printed meanwhile.
struct Trapped {
    bool trapped = false;
    std::string message;
    std::string console;
};

// Runs body as trapped does, with the console captured and no log flags, at
// whatever time the test has set. afterBody runs as soon as the body has
// returned or jumped out, before anything here allocates (an allocation
// probe stops there).
template <class F, class A>
Trapped runTrapped(F&& body, A&& afterBody)
{
    Trapped result;
    ConsoleCapture capture;
    logFlags = 0;
    result.trapped = trapped(body);
    afterBody();
    result.console = capture.take();
    if (result.trapped) {
        const char* const head = "The following error was detected at time: ";
        std::string text = result.console;
        const std::size_t start = text.rfind(head);
        if (start != std::string::npos) {
            const std::size_t line = text.find('\n', start);
            text = text.substr(line + 1);
            if (!text.empty() && text.back() == '\n') text.pop_back();
        }
        result.message = text;
    }
    return result;
}

template <class F>
Trapped runTrapped(F&& body)
{
    return runTrapped(body, [] {});
}
