// The ZoltTFT compiler's programmer as data.
#include "zolttft/tft_prog.h"

#include <algorithm>
#include <array>

#include "frontend/prog_file.h"
#include "frontend/prog_upload.h"
#include "seriallink/baud_rates.h"
#include "zolttft/tft_rows.h"

namespace {

// The DATA-FLASH is complete: the module restarts with it.
constexpr std::array<uint8_t, 10> CLOSE = {0x1B, '&', 'D', 0, 0, 0, 0, 0, 0, 'J'};
// A data frame with one blank: ignored by a module taking raw bytes, acknowledged by one in
// the small protocol.
constexpr std::array<uint8_t, 4> FIRST_FRAME = {0x11, 0x01, 0x20, 0x32};
// The command frame 'D' 0x80 0x0A: the module's packet size and time-out for the upload.
constexpr std::array<uint8_t, 6> PACKET_FRAME = {0x12, 0x03, 0x44, 0x80, 0x0A, 0xE3};
constexpr std::array<const char*, 2> FALLBACK = {"Zolt Programmer", "Zolt450-E Programmer"};
constexpr std::array<int, 2> SLOW_ROWS = {TFT_ROW_68, TFT_ROW_72};

// Records write the first area ('D') from address 0 and the second ('X') from its start; the
// flash is one address space.
constexpr std::array<ProgArea, 2> RECORD_AREAS = {
    ProgArea{.letter = 'D', .address_bytes = 3},
    ProgArea{.letter = 'X', .address_bytes = 3},
};

// The read-back: the D area, then the X area at its start, both through 'D'.
std::vector<ProgSpan> flash_spans(const ProgFileFacts& f)
{
    const ProgArea flash{.letter = 'D', .address_bytes = 3};
    const int64_t total = std::max<int64_t>(f.size_needed, 0);
    const int64_t first = std::clamp<int64_t>(f.first_length, 0, total);
    std::vector<ProgSpan> spans = {{.from = 0, .length = first, .area = flash}};
    if (total > first)
        spans.push_back({.from = f.second_start, .length = total - first, .area = flash});
    return spans;
}

// The link: COM ports only, waits of 50 ticks, 300 for CTS, blocks of 8 bytes (-s), 100
// attempts; no handshake.
constexpr LinkSetup TFT_LINK = {
    .com = {.usb_programmer = false, .programmer_reconnect = false},
    .timing = {},
    .handshake = 0,
    .cts_limit = 300,
    .block_size = 8,
    .retries = 100,
    .packet_size = 255,
};

ProgTiming tft_timing()
{
    ProgTiming t;
    t.first_frame_wait = 20;
    t.size_read = 50;
    t.size_small_wait = 10;
    t.protect_read = 20;
    t.protect_small_wait = 20;
    t.protect_write_wait = 20;
    t.protect_second_wait = 50;
    t.prelude_wait = 20;
    t.identify_retries = 2;
    t.program_retries = 100;
    return t;
}

const ProgrammerProfile TFT_PROGRAMMER{
    .link = TFT_LINK,
    .rates = std::span<const int32_t>(BAUD_RATES).first(10),  // up to 460800
    .raw_rate_limit = 57600,
    .small_chunk = 255,
    .verify_piece = 128,
    .editor_wait_ms = 200,
    .longest_record = 0x8400,  // the image of at most 0x808000 bytes in at most 254 blocks of 1024s
    .area = 'D',
    .address_bytes = 3,
    .close_command = CLOSE,
    .first_frame = FIRST_FRAME,
    .protect_address = 0,
    .quiet_row = -1,
    .last_named_row = 17,
    .letter_test = true,
    .memory_word = "DATA-FLASH",
    .product = "Zolt",
    .fallback_names = FALLBACK,
    .timing = tft_timing(),
    .head = {.marker = "program ", .scan = 250, .two_areas = true, .touch_block = false},
    .measure = prog_measure_kb_answer,
    .record_areas = RECORD_AREAS,
    .verify_spans = flash_spans,
    .size_word = "FLASH",
    .file_product = nullptr,
    .gray_levels = false,
    .room_exclusive = true,
    .protect_test = ProgProtectTest::AT_END,
    .slow_rows = SLOW_ROWS,
    .slow_rate_limit = 19200,
    .raw_rate_message = "%d baud is not possible without Smallprotokoll\r\n",
    .small_required = nullptr,
    .scan_top = 8,  // 230400: the scan never tries 460800
    .scan_ends_line = true,
    .fixed_top = 8,  // nor is a fixed rate of 460800 found
    .small_prelude = PACKET_FRAME,
    .ask_packet = false,
    .room_asks = false,
    .reply_timeout = 0,
    .verify_banner_format = "#RI%d,%d,%d,%d;\033TP\001\001verify ",
};

}  // namespace

const ProgrammerProfile& tft_programmer()
{
    return TFT_PROGRAMMER;
}

bool tft_program_after_compile(CompileContext& ctx)
{
    return prog_after_compile(ctx, tft_programmer());
}

bool tft_program_file(CompileContext& ctx)
{
    return prog_program_file(ctx, tft_programmer());
}
