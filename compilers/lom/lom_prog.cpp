// The LOM compiler's programmer: its wire details, texts and its own steps (the binary
// upload header, the EEPROM probes, the power-on rate, the verify's progress text).
#include "lom/lom_prog.h"

#include <array>
#include <string_view>

#include "frontend/prog_steps.h"
#include "frontend/prog_upload.h"
#include "seriallink/baud_rates.h"
#include "seriallink/tick.h"
#include "lom/lom_commands.h"
#include "zolt-family/zolt_series_link.h"

namespace {

// The EEPROM is complete: the module restarts with it.
constexpr std::array<uint8_t, 8> CLOSE = {0x1B, '&', 'E', 0, 0, 0, 0, 'J'};
// A data frame of one blank: ignored by a module taking raw bytes.
constexpr std::array<uint8_t, 4> FIRST_FRAME = {0x11, 0x01, 0x20, 0x32};
// The verify's reads advance bar 2.
constexpr std::array<uint8_t, 3> VERIFY_BAR = {0x1B, 'B', 2};
// The EEPROM is probed in pages of 16 kB.
constexpr uint32_t PROBE_STEP = 0x4000;
constexpr uint32_t RATE_ADDRESS = 1;

// The module's answer to ESC '?' may take its time at the slow rates.
constexpr ProgTiming LOM_TIMING = [] {
    ProgTiming t;
    t.first_frame_wait = 100;
    t.switch_wait = 20;
    t.probe_flush = 0;  // the answer is read at once after the probe
    t.probe_read = 50;
    t.size_read = 50;
    t.protect_read = 90;
    t.protect_write_wait = 50 + 20;  // the write's 50 ticks, the read-back 20 after them
    t.baud_wait = 30;
    t.baud_module_wait = 50;
    return t;
}();

// The header's raw commands: ESC 'O' size, ESC 'O' CRC, ESC 'R' 'O' and five bytes, ESC 'B'
// 'R' '1' and the bar's x1, y1, x2, y2, start and end.
bool lom_read_facts(std::span<const uint8_t> file, std::span<const uint8_t> close,
                    ProgFileFacts& facts)
{
    if (!prog_read_facts(file, close, facts))
        return false;
    const size_t head_len = std::min(file.size(), PROG_HEADER_SCAN);
    std::string_view head(reinterpret_cast<const char*>(file.data()), head_len);
    size_t p = head.find("\033O");
    if (p == std::string_view::npos || p + 8 > head.size() || head.substr(p + 4, 2) != "\033O")
        return false;
    auto u16 = [&](size_t at) { return uint32_t(uint8_t(head[at]) | uint8_t(head[at + 1]) << 8); };
    facts.size_needed = int32_t(u16(p + 2));
    facts.check = u16(p + 6);
    p = head.find("\033RO", p + 8);
    if (p == std::string_view::npos || head.substr(p + 8, 4) != "\033BR1" || p + 18 > head.size())
        return false;
    for (int i = 0; i < 6; ++i)
        facts.bar[i] = uint8_t(head[p + 12 + size_t(i)]);
    return true;
}

// One byte at 0, 16 kB, 32 kB and 48 kB: the memory ends before the first that does not answer.
void lom_query_size(ProgSession& s)
{
    uint32_t answered = 0;
    for (uint32_t address = 0; address < 4 * PROBE_STEP; address += PROBE_STEP) {
        if (prog_read_memory_byte(s, address, s.t.size_read, s.t.size_small_wait) < 0)
            break;
        ++answered;
    }
    s.memory_size = int32_t(answered * PROBE_STEP) - 1;
    s.memory_silent = answered == 0;  // an EEPROM always has address 0
}

// BAUD in the source: the module keeps the rate index at EEPROM address 1 (the rows that read
// it there).
void lom_power_on_rate(ProgSession& s)
{
    const int32_t index = s.ctx.options.module_rate_index;
    if (index < 0 || !lom_row(s.row).keeps_baud)
        return;
    prog_say(s, REPORT_CONSOLE | REPORT_EDITOR,
             "program baudrate %ld: ", long(s.prof.rates[size_t(index)]));
    prog_write_memory_byte(s, RATE_ADDRESS, uint8_t(index));
    prog_wait(s, 10);
    const int back = prog_read_memory_byte(s, RATE_ADDRESS, 10, s.t.size_small_wait);
    prog_say(s, REPORT_CONSOLE | REPORT_EDITOR, back == index ? "Ok\r\n" : "ERROR:\r\n");
}

// Clears the progress frame and writes "verify" into it (x1, y1, x2, y2 of bar 1).
std::string lom_verify_text(const ProgFileFacts& f)
{
    std::string text = {'\033', 'R', 'I'};
    for (int i = 0; i < 4; ++i)
        text.push_back(char(f.bar[i]));
    text += {'\033', 'O', 1, 1};
    return text + "verify ";
}

const ProgrammerProfile LOM_PROGRAMMER{
    .link = LOM_SERIES_LINK,
    .rates = std::span<const int32_t>(BAUD_RATES).first(8),  // up to 115200
    .raw_rate_limit = 115200,
    .small_chunk = 64,
    .verify_piece = 64,
    .longest_record = 512,  // at most 64 kB in at most 160 blocks of 128s
    .area = 'E',
    .address_bytes = 2,
    .close_command = CLOSE,
    .first_frame = FIRST_FRAME,
    .protect_address = int(RATE_ADDRESS),
    .quiet_row = -1,
    .last_named_row = 17,
    .letter_test = false,
    .memory_word = "EEPROM",
    .product = "Lom",
    .fallback_names = {},
    .read_facts = lom_read_facts,
    .model_compare_len = 8,
    .always_scan = true,
    .port_suffix = ":",
    .protect_restore_at_once = true,
    .before_send = lom_power_on_rate,
    .verify_text = lom_verify_text,
    .verify_from = 16,
    .verify_bar = VERIFY_BAR,
    .timing = LOM_TIMING,
    .measure = lom_query_size,
    .file_product = "LOM",
};

}  // namespace

const ProgrammerProfile& lom_programmer()
{
    return LOM_PROGRAMMER;
}

bool lom_program_after_compile(CompileContext& ctx)
{
    return prog_after_compile(ctx, lom_programmer());
}

bool lom_program_file(CompileContext& ctx)
{
    return prog_program_file(ctx, lom_programmer());
}
