/*
 * Reads a font line's parameters, with a special charset when there are no numbers.
 */
#include "winfont_params.h"

#include "imaging/fonts/font_text.h"
#include "imaging/fonts/winfont.h"
#include "imaging/fonts/winfont_line.h"

bool ide_winfont_params(std::string_view text, WinFontImport& imp, std::string& message)
{
    const bool ok = winfont_parse_params(text, imp, message);
    size_t cursor = 0;
    bool found = false;
    // Comes after the parse, which fills imp itself; only found matters here.
    parse_number(text, cursor, &found);
    if (!found)
        imp.charset = -32;
    return ok;
}
