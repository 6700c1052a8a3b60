/*
 * Folds letters with 0x20 ('F' 0x46 gives 'f' 0x66) behind the leading control bytes; a space is
 * 32, so " FONT" does not match.
 */
#include "caret_line.h"

bool ide_is_font_line(std::string_view line)
{
    size_t i = 0;
    while (i < line.size() && static_cast<unsigned char>(line[i]) < 32)
        ++i;
    auto begins = [&](std::string_view word) {
        if (line.size() - i < word.size())
            return false;
        for (size_t k = 0; k < word.size(); ++k)
            if ((line[i + k] | 0x20) != word[k])
                return false;
        return true;
    };
    return begins("winfon") || begins("font");
}
