// Error texts of the table routines, in the matrix-file library's buffer.
#include "table_messages.h"

#include <cstdarg>

#include "core/console.h"
#include "matfile/message_buffer.h"

void tableMessage(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    formatMessageList(format, arguments);
    va_end(arguments);
}

void tableFailure(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    formatMessageList(format, arguments);
    va_end(arguments);
    errorTrap(messageBuffer);
}
