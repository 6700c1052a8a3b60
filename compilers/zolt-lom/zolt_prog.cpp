// The Zolt compiler's programmer as data.
#include "zolt-lom/zolt_prog.h"

#include <array>

#include "frontend/prog_upload.h"
#include "zolt-lom/zolt_rows.h"

namespace {

constexpr std::array<int32_t, 8> RATES = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
// The EEPROM is complete: the module restarts with it.
constexpr std::array<uint8_t, 8> CLOSE = {0x1B, '&', 'E', 0, 0, 0, 0, 'J'};
// A data frame with ESC 'Z' 'T': ignored by a module taking raw bytes, acknowledged by one in
// the small protocol.
constexpr std::array<uint8_t, 6> FIRST_FRAME = {0x11, 0x03, 0x1B, 0x5A, 0x54, 0xDD};
constexpr std::array<const char*, 2> FALLBACK = {"Zolt Programmer", "Zolt450-E Programmer"};

ProgrammerProfile make()
{
    ProgrammerProfile p{};
    p.link_program = LinkProgram::ZOLT_COMPILER;
    p.rates = RATES;
    p.raw_rate_limit = 19200;
    p.small_chunk = 64;
    p.verify_piece = 64;
    p.area = 'E';
    p.address_bytes = 2;
    p.close_command = CLOSE;
    p.first_frame = FIRST_FRAME;
    p.protect_address = 0x022F;
    p.quiet_row = ZOLT_ROW_GRYFON;
    p.last_named_row = 18;
    p.letter_test = true;
    p.memory_word = "EEPROM";
    p.product = "Zolt";
    p.verify_text = "#RI%d,%d,%d,%d;#TP1,1;verify ";
    p.found_format = "found: %s %dx%d, %s, %ldkB EEPROM\r\n";
    p.found_scan_format = "found: %s %dx%d, %s, %ldkB EEPROM, %ld baud\r\n";
    p.fallback_names = FALLBACK;
    return p;
}

}  // namespace

const ProgrammerProfile& zolt_programmer()
{
    static const ProgrammerProfile profile = make();
    return profile;
}

bool zolt_program_after_compile(CompileContext& ctx)
{
    return prog_after_compile(ctx, zolt_programmer());
}

bool zolt_program_file(CompileContext& ctx)
{
    return prog_program_file(ctx, zolt_programmer());
}
