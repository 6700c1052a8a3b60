// The Wexo compiler's programmer as data.
#include "wexo/wexo_prog.h"

#include <algorithm>
#include <array>

#include "frontend/prog_file.h"
#include "frontend/prog_upload.h"
#include "seriallink/baud_rates.h"

namespace {

// The EEPROM is complete: the module restarts with it.
constexpr std::array<uint8_t, 8> CLOSE = {0x1B, '&', 'E', 0, 0, 0, 0, 'J'};
// A data frame with ESC 'Z' 'T': ignored by a module taking raw bytes, acknowledged by one in
// the small protocol.
constexpr std::array<uint8_t, 6> FIRST_FRAME = {0x11, 0x03, 0x1B, 0x5A, 0x54, 0xDD};
// The system area, addressed in bytes ('O'), and the data area behind it, addressed in
// 4-byte units from its start ('E').
constexpr int64_t SYSTEM_AREA = 6144;
constexpr ProgArea SYSTEM{.letter = 'O', .address_bytes = 2, .unit = 1, .base = 0};
constexpr ProgArea DATA{.letter = 'E', .address_bytes = 2, .unit = 4, .base = SYSTEM_AREA};
constexpr std::array<ProgArea, 2> RECORD_AREAS = {SYSTEM, DATA};
// The write-protect test complements a byte of the system area's unused fill (between the
// macro directory and the title), which every upload writes again.
constexpr uint32_t PROTECT_BYTE = 5776;

std::vector<ProgSpan> eeprom_spans(const ProgFileFacts& f)
{
    const int64_t total = std::max<int64_t>(f.size_needed, 0);
    const int64_t system = std::min(total, SYSTEM_AREA);
    std::vector<ProgSpan> spans = {{.from = 0, .length = system, .area = SYSTEM}};
    if (total > system)
        spans.push_back({.from = SYSTEM_AREA, .length = total - system, .area = DATA});
    return spans;
}

// The link: COM ports only, acknowledges within 15 ticks (half the reply time-out while
// sending), blocks of 8 bytes (-s), 3 attempts; no handshake.
constexpr LinkSetup WEXO_LINK = {
    .com = {.usb_programmer = false, .programmer_reconnect = false},
    .timing = {.ack_wait = 15,
               .small_header = WEXO_REPLY_TIMEOUT,
               .small_data = WEXO_REPLY_TIMEOUT},
    .handshake = 0,
    .cts_limit = 15,
    .block_size = 8,
    .retries = 3,
    .packet_size = 255,
};

ProgTiming wexo_timing()
{
    ProgTiming t;
    t.first_frame_wait = 20;
    t.size_read = 90;
    t.size_small_wait = 20;
    t.room_sleep_ms = 20;
    t.room_asks = 90;
    t.identify_retries = 3;
    t.program_retries = 3;
    return t;
}

const ProgrammerProfile WEXO_PROGRAMMER{
    .link = WEXO_LINK,
    .rates = std::span<const int32_t>(BAUD_RATES).first(8),  // up to 115200
    .raw_rate_limit = 115200,
    .small_chunk = 127,
    .verify_piece = 128,
    .editor_wait_ms = 1000,
    .longest_record = 1024,  // every record holds 1024 bytes
    .area = 'E',
    .address_bytes = 2,
    .close_command = CLOSE,
    .first_frame = FIRST_FRAME,
    .protect_address = int(PROTECT_BYTE),
    .quiet_row = -1,
    .last_named_row = 20,
    .letter_test = true,
    .memory_word = "EEPROM",
    .product = "Zolt",
    .fallback_names = {},
    .timing = wexo_timing(),
    .head = {.marker = "program\r\n", .scan = 200, .two_areas = false, .touch_block = true},
    .measure = prog_measure_probes,
    .record_areas = RECORD_AREAS,
    .verify_spans = eeprom_spans,
    .size_word = "EEPROM",
    .file_product = "Wexo module",
    .gray_levels = true,
    .room_exclusive = false,
    .protect_test = ProgProtectTest::AT_ADDRESS,
    .protect_area = &SYSTEM,
    .slow_rows = {},
    .slow_rate_limit = 115200,
    .raw_rate_message = "%d baud is not possible without Smallprotokoll\r\n",
    .small_required = "it is not possible to programm without Smallprotokoll\r\n",
    .scan_top = -1,
    .small_prelude = {},
    .ask_packet = true,
    .room_asks = true,
    .reply_timeout = WEXO_REPLY_TIMEOUT,
    .verify_banner_format = "#RI%d,%d,%d,%d;#TP1,1;verify ",
};

}  // namespace

int wexo_reply_timeout(int value)
{
    return value >= 1 && value <= 255 ? value : 100;
}

ProgrammerProfile wexo_programmer(int reply_timeout)
{
    ProgrammerProfile p = WEXO_PROGRAMMER;
    p.reply_timeout = wexo_reply_timeout(reply_timeout);
    p.link.timing.small_header = p.link.timing.small_data = p.reply_timeout;
    return p;
}

bool wexo_program_after_compile(CompileContext& ctx, int reply_timeout)
{
    const ProgrammerProfile prof = wexo_programmer(reply_timeout);
    return prog_after_compile(ctx, prof);
}

bool wexo_program_file(CompileContext& ctx, int reply_timeout)
{
    const ProgrammerProfile prof = wexo_programmer(reply_timeout);
    return prog_program_file(ctx, prof);
}
