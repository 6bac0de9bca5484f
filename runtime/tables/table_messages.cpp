// Error texts of the table routines.
#include "table_messages.h"

#include <cstdarg>
#include <cstdio>

#include "core/console.h"

namespace {

constexpr int kMessageCapacity = 500;
constinit char messageText[kMessageCapacity] = "";

}  // namespace

void tableMessage(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(messageText, sizeof messageText, format, arguments);
    va_end(arguments);
}

void tableFailure(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(messageText, sizeof messageText, format, arguments);
    va_end(arguments);
    errorTrap(messageText);
}

const char* tableMessageText() { return messageText; }
