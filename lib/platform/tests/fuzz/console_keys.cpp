// Feeds arbitrary terminal input to the key decoder: it must always make progress once no
// more bytes can follow, never take more bytes than it was given, and never read past them.
#include "platform/console.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        ConKey key;
        size_t waiting = con_decode_key(rest, true, &key);
        size_t n = con_decode_key(rest, false, &key);
        if (n == 0 || n > rest.size() || waiting > rest.size() || (waiting != 0 && waiting != n))
            std::abort();
        rest.remove_prefix(n);
    }
    return 0;
}
