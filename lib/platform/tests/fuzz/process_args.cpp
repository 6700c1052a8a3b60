// Feeds arbitrary command-line text to the argument splitter: the arguments never hold more
// bytes than the text, and a text of plain words (no quotes, backslashes or blanks inside)
// splits into exactly those words.
#include "platform/process.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args = proc_split_args(text);
    size_t total = 0;
    for (const std::string& a : args)
        total += a.size();
    if (total > text.size())
        std::abort();

    std::string joined;
    for (const std::string& a : args) {
        if (a.empty() || a.find_first_of(" \t\"\\") != std::string::npos)
            return 0;
        joined += (joined.empty() ? "" : " ") + a;
    }
    if (proc_split_args(joined) != args)
        std::abort();
    return 0;
}
