#include "message_buffer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

constinit char messageBuffer[MessageBufferSize] = "No message.";

void formatMessageList(const char* format, va_list arguments)
{
    // vsnprintf cuts the text at MessageBufferSize - 1 characters and always
    // terminates it. A description may quote the previous one, so it is
    // formatted aside first.
    char text[MessageBufferSize];
    std::vsnprintf(text, sizeof text, format, arguments);
    std::memcpy(messageBuffer, text, sizeof text);
}

void formatMessage(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    formatMessageList(format, arguments);
    va_end(arguments);
}

const char* systemErrorText() { return std::strerror(errno); }
