// Feeds arbitrary bytes, as a program we started may write them, to the maker of message
// text: no control character but tabs and the CR LF line ends gets through, every line ends
// in CR LF, the text never ends in an empty line, and nothing but line ends is added.
#include "platform/process.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = proc_output_text(bytes);
    size_t line_ends = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = (unsigned char)text[i];
        if (c == '\r') {
            if (i + 1 >= text.size() || text[i + 1] != '\n')
                std::abort();
            ++line_ends;
        } else if (c == '\n') {
            if (i == 0 || text[i - 1] != '\r')
                std::abort();
        } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
            std::abort();
        }
    }
    if (!text.empty() && (text.size() < 3 || text.compare(text.size() - 2, 2, "\r\n") != 0 ||
                          text[text.size() - 3] == '\n'))
        std::abort();
    if (text.size() > bytes.size() + line_ends + 2)
        std::abort();
    return 0;
}
