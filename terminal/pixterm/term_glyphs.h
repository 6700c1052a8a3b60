// How Pixterm shows the module's bytes on the user's terminal: every byte as a glyph of the
// module's own character set (code page 437), written as UTF-8. A module, or anything else on
// the line, never gets an escape sequence or another control byte to the terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The glyph of one byte as UTF-8: printable ASCII as itself, 0x01-0x1F, 0x7F and 0x80-0xFF as
// their code-page-437 glyphs (0x1B is "←", 0x80 "Ç"), 0x00 and 0xFF as blanks.
std::string_view term_glyph(uint8_t byte);

// A text from the module (a name, a version) as glyphs.
std::string term_visible(std::string_view bytes);
