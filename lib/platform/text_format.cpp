/*
 * Formats into a stack buffer and repeats the work in an exactly sized string only for longer
 * text.
 */
#include "platform/text_format.h"

#include <cstdio>

std::string text_vformat(const char* format, va_list args)
{
    char small[256];
    va_list copy;
    // vsnprintf uses up the list it reads, so args stays fresh for a second pass.
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n <= 0)
        return {};
    if (size_t(n) < sizeof small)
        return std::string(small, size_t(n));
    std::string text(size_t(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(size_t(n));
    return text;
}

std::string text_format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = text_vformat(format, args);
    va_end(args);
    return text;
}
