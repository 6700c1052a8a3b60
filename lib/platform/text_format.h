// printf-style formatting into a string: the text is as long as the format makes it, never
// cut at a buffer's size.
//
//   std::string line = text_format("%s: %3d bytes\r\n", name.c_str(), n);
#pragma once

#include <cstdarg>
#include <string>

// The formatted text; empty when the format is invalid for the arguments.
[[gnu::format(printf, 1, 2)]] std::string text_format(const char* format, ...);

// The same for an argument list the caller started (and ends).
[[gnu::format(printf, 1, 0)]] std::string text_vformat(const char* format, va_list args);
