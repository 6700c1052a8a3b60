// The touch-controller firmware file the PCAP line names.
#include <cstddef>
#include <cstdint>
#include <span>

#include "wexo/wexo_touch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TouchFirmware firmware{};
    if (touch_parse(std::span(data, size), firmware))
        touch_block(firmware);
    return 0;
}
