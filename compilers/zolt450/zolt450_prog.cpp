// The Zolt450 compiler's programmer as data.
#include "zolt450/zolt450_prog.h"

#include <array>

#include "frontend/prog_file.h"
#include "frontend/prog_upload.h"
#include "seriallink/baud_rates.h"
#include "zolt-family/zolt_series_link.h"

namespace {

constexpr std::array<const char*, 2> FALLBACK = {"Zolt450-E Programmer", "Zolt Programmer"};

ProgTiming make_timing()
{
    ProgTiming t;
    t.first_frame_wait = 20;
    t.size_read = 50;
    t.size_small_wait = 10;
    t.protect_read = 50;
    t.protect_write_wait = 10;
    t.room_sleep_ms = 0;
    t.room_asks = 50;
    t.identify_retries = 2;
    t.program_retries = 100;
    return t;
}

ProgrammerProfile make_programmer()
{
    ProgrammerProfile p{
        .link = ZOLT_SERIES_LINK,                                 // the Zolt compiler's serial link
        .rates = std::span<const int32_t>(BAUD_RATES).first(10),  // up to 460800
        .raw_rate_limit = 57600,
        .small_chunk = 128,
        .verify_piece = 128,
        .longest_record =
            0x8400,  // the image of at most 0x814002 bytes in at most 250 blocks of 256s
        .area = 'D',
        .address_bytes = 3,
        .close_command = DATA_FLASH_CLOSE,
        .first_frame = BLANK_FRAME,
        .protect_address = 0,
        .quiet_row = -1,
        .last_named_row = 17,
        .letter_test = true,
        .memory_word = "DATA-FLASH",
        .product = "Zolt",
        .fallback_names = FALLBACK,
        .timing = make_timing(),
    };
    p.measure = prog_measure_kb_answer;
    p.size_word = "FLASH";
    p.file_word = "Data-Flash";
    p.gray_levels = false;
    // The scan starts at 115200; a fixed rate may be 230400, not 460800.
    p.scan_top = 7;
    p.fixed_top = 8;
    // Clears the inside of the progress bar and writes "verify" at its top left.
    p.verify_banner_format = "#RI%d,%d,%d,%d;\033TP\x01\x01verify ";
    return p;
}

}  // namespace

const ProgrammerProfile& zolt450_programmer()
{
    static const ProgrammerProfile profile = make_programmer();
    return profile;
}

bool zolt450_program_after_compile(CompileContext& ctx)
{
    return prog_after_compile(ctx, zolt450_programmer());
}

bool zolt450_program_file(CompileContext& ctx)
{
    return prog_program_file(ctx, zolt450_programmer());
}
