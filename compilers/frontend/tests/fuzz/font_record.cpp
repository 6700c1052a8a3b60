// Feeds arbitrary bytes to the check of ready FH7 font files; an accepted record must be one
// whose every glyph lies inside it.
#include <cstdlib>

#include "imaging/picture/byteio.h"
#include "frontend/font_keywords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FontRecordInfo info;
    if (!font_record_check(std::span<const uint8_t>(data, size), info))
        return 0;
    const size_t data_at = get_le16(data + 8);
    for (int c = info.first; c <= info.last; ++c) {
        const uint8_t* e = data + 16 + 3 * size_t(c - info.first);
        const size_t end = data_at + get_le16(e + 1) + size_t(info.height) * size_t((e[0] + 7) / 8);
        if (end > size)
            std::abort();
    }
    (void)font_width_list(info, 8);
    return 0;
}
