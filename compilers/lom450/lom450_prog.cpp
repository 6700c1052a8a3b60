// The LOM450 compiler's programmer as data, with its size query and verify report.
#include "lom450/lom450_prog.h"

#include <array>

#include "frontend/prog_file.h"
#include "frontend/prog_steps.h"
#include "frontend/prog_upload.h"
#include "seriallink/baud_rates.h"
#include "seriallink/module_link.h"
#include "zolt-family/zolt_series_link.h"

namespace {

constexpr int LAST_NAMED_ROW = 15;

// Sizes (bytes - 1) of the codes 0..7; 0 for the codes counted in 8 kB.
constexpr std::array<int32_t, 8> CODE_SIZES = {0xFFFFFF, 0,        0x3FFFF,  0x7FFFF,
                                               0xFFFFF,  0x1FFFFF, 0x3FFFFF, 0x7FFFFF};
constexpr int32_t CODE_UNIT = 8192;

constexpr ProgTiming LOM450_TIMING = [] {
    ProgTiming t;
    t.first_frame_wait = 90;
    t.switch_wait = 20;
    t.probe_flush = 0;  // the answer is read at once after the probe
    t.probe_read = 50;
    t.size_read = 50;
    t.protect_read = 90;
    t.protect_write_wait = 50 + 20;  // the write's 50 ticks, the read-back 20 after them
    t.baud_wait = 20;
    t.baud_module_wait = 20;
    return t;
}();

// The read command of length 0 at 0: the module answers one status byte.
void lom450_query_flash_size(ProgSession& s)
{
    prog_drop(s);
    s.memory_size = -1;
    s.memory_silent = true;
    const std::vector<uint8_t> cmd = prog_memory_command(prog_memory_area(s.prof), 0, 0, 'R');
    uint8_t status = 0;
    if (!prog_send(s, cmd) || prog_answer(s, &status, 1, s.t.size_read, s.t.size_small_wait) != 1)
        return;
    s.memory_silent = false;
    s.memory_size = lom450_flash_size(status);
}

void lom450_verify_mismatch(ProgSession& s, const ProgVerifySums& sums)
{
    prog_say(s, REPORT_ALL, "\r\nlen:%d,%d   soll:$%04X <> $%04X", int(sums.size),
             int(sums.step_rest), unsigned(sums.expected), unsigned(sums.computed));
}

const ProgrammerProfile LOM450_PROGRAMMER{
    .link = LOM_SERIES_LINK,
    .rates = std::span<const int32_t>(BAUD_RATES).first(8),  // up to 115200
    .raw_rate_limit = 115200,
    .small_chunk = 64,
    .verify_piece = 64,
    .longest_record = 0x1A00,  // the image of at most 1 MB in at most 160 blocks of 256s
    .area = 'D',
    .address_bytes = 3,
    .close_command = DATA_FLASH_CLOSE,
    .first_frame = BLANK_FRAME,
    .protect_address = 0,
    .quiet_row = -1,
    .last_named_row = LAST_NAMED_ROW,
    .letter_test = false,
    .memory_word = "DATA-FLASH",
    .product = "Lom",
    .fallback_names = {},
    .always_scan = true,
    .port_suffix = ":",
    .protect_restore_at_once = true,
    .verify_mismatch = lom450_verify_mismatch,
    .timing = LOM450_TIMING,
    .measure = lom450_query_flash_size,
    .size_word = "FLASH",
    .file_product = "Zolt",
    .file_word = "Data-Flash",
    .gray_levels = false,
};

}  // namespace

int32_t lom450_flash_size(uint8_t status)
{
    const int code = (status & 0x80) != 0 ? (status >> 3) & 7 : status;
    if (code < int(CODE_SIZES.size()) && CODE_SIZES[size_t(code)] != 0)
        return CODE_SIZES[size_t(code)];
    return code * CODE_UNIT - 1;
}

const ProgrammerProfile& lom450_programmer()
{
    return LOM450_PROGRAMMER;
}

bool lom450_program_after_compile(CompileContext& ctx)
{
    return prog_after_compile(ctx, lom450_programmer());
}

bool lom450_program_file(CompileContext& ctx)
{
    return prog_program_file(ctx, lom450_programmer());
}
