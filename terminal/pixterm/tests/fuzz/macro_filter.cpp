// Feeds arbitrary macro sources to the filter that strips them before an upload: it must
// never grow a text by more than one blank per line, and must report the length it left.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "term_send.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    bool make_ascii = data[0] & 1;
    std::vector<uint8_t> text(data + 1, data + size);
    size_t before = text.size();
    size_t lines = 0;
    for (uint8_t b : text)
        lines += b == '\n';
    size_t n = term_filter_macro(text, make_ascii);
    if (n != text.size() || n > before + lines)
        std::abort();
    return 0;
}
