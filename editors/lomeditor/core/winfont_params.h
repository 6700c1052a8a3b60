// A WINFONT line's parameters as the font dialog starts from them.
#pragma once

#include <string>
#include <string_view>

struct WinFontImport;

// The numbers behind the face name's closing quote, read as the compiler reads them; a line
// without any starts in Unicode mode with its first code in slot 32. False, with a message,
// for what no font can hold (more than 30 ranges, a code above 65535).
bool ide_winfont_params(std::string_view text, WinFontImport& import, std::string& message);
