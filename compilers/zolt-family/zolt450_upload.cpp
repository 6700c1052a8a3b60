#include "zolt-family/zolt450_upload.h"

#include <array>
#include <cstdint>

namespace {

// ESC 'B' 'A' 1 n: bar graph 1 to block n; then ESC '&' 'D' address length 'W'.
constexpr std::array<uint8_t, 4> RECORD_LEAD = {0x1B, 'B', 'A', 0x01};
// ESC 'X' 2, then a data-flash write of nothing: the module takes the image and restarts.
constexpr std::array<uint8_t, 13> CLOSING = {0x1B, 'X', 0x02, 0x1B, '&', 'D', 0,
                                             0,    0,   0,    0,    0,   'J'};

constexpr UploadFormat Z450_FORMAT{
    .block_unit = 256,
    .max_blocks = 250,
    .record_boundary = 256,
    .record_lead = RECORD_LEAD,
    .first_number = 1,
    .area = 'D',
    .address_bytes = 3,
    .closing = CLOSING,
};

}  // namespace

const UploadFormat& zolt450_upload_format()
{
    return Z450_FORMAT;
}
