// The Zolt compiler's programmer as data.
#include "zolt/zolt_prog.h"

#include <array>

#include "frontend/prog_upload.h"
#include "seriallink/baud_rates.h"
#include "zolt/zolt_rows.h"

namespace {

// The EEPROM is complete: the module restarts with it.
constexpr std::array<uint8_t, 8> CLOSE = {0x1B, '&', 'E', 0, 0, 0, 0, 'J'};
// A data frame with ESC 'Z' 'T': ignored by a module taking raw bytes, acknowledged by one in
// the small protocol.
constexpr std::array<uint8_t, 6> FIRST_FRAME = {0x11, 0x03, 0x1B, 0x5A, 0x54, 0xDD};
constexpr std::array<const char*, 2> FALLBACK = {"Zolt Programmer", "Zolt450-E Programmer"};

const ProgrammerProfile ZOLT_PROGRAMMER{
    .link = ZOLT_SERIES_LINK,
    .rates = std::span<const int32_t>(BAUD_RATES).first(8),  // up to 115200
    .raw_rate_limit = 19200,
    .small_chunk = 64,
    .verify_piece = 64,
    .area = 'E',
    .address_bytes = 2,
    .close_command = CLOSE,
    .first_frame = FIRST_FRAME,
    .protect_address = 0x022F,
    .quiet_row = ZOLT_ROW_GRYFON,
    .last_named_row = 18,
    .letter_test = true,
    .memory_word = "EEPROM",
    .product = "Zolt",
    .fallback_names = FALLBACK,
    .timing = {},
};

}  // namespace

const ProgrammerProfile& zolt_programmer()
{
    return ZOLT_PROGRAMMER;
}

bool zolt_program_after_compile(CompileContext& ctx)
{
    return prog_after_compile(ctx, zolt_programmer());
}

bool zolt_program_file(CompileContext& ctx)
{
    return prog_program_file(ctx, zolt_programmer());
}
