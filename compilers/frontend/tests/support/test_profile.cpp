// The front end's test profile.
#include "test_profile.h"

#include <array>

#include "platform/clock.h"
#include "frontend/code_table_line.h"
#include "frontend/compile_driver.h"
#include "frontend/keyword_handlers.h"
#include "frontend/module_line.h"
#include "expr_dialects.h"

// Supplies the small compiler profile and the fixture that the front end tests run on. A table of
// keyword rows goes into one shared profile together with rates and callbacks, and the fixture
// builds a context from that profile for each compile. Some row handlers leave their traces in two
// globals, so a test reads them after its run and before the next fresh().
int test_closes = 0;
std::vector<std::string> test_rows;

namespace {

// The shared table keeps a function instead of an address, because the settings belong to a
// context that fresh() replaces.
int32_t* level_target(CompileContext& c)
{
    return &c.settings.transparency;
}

void count_close(CompileContext&)
{
    ++test_closes;
}

void touch_macro(CompileContext& ctx, const KeywordEntry&)
{
    ctx.macro.number = 1;
}

void record_row(CompileContext& ctx, const KeywordEntry& entry)
{
    // Stores the table's spelling of the word, then the line from where the cursor stands, so a
    // record also shows how far the keyword match moved it.
    test_rows.push_back(std::string(entry.word) + ":" + ctx.line.substr(ctx.cursor));
}

KeywordEntry entry(const char* word, int len, KeywordHandler h)
{
    KeywordEntry e{word, len};
    e.handler = h;
    return e;
}

const std::array<KeywordEntry, 16> KEYWORDS = [] {
    std::array<KeywordEntry, 16> t{
        KeywordEntry{"ZOLT", 4, true, false, 0, 0, kw_module_line},
        KeywordEntry{"GRYFON", 6, true, false, 0, 0, kw_module_line},
        entry("PATH", 4, kw_path),
        entry("INCLUDE", 4, kw_include),
        entry("DESTINATION", 4, kw_destination),
        entry("LEVEL", 5, kw_value),
        entry("USB", 3, kw_usb),
        entry("COM", 3, kw_com),
        entry("RS485ADR", 8, kw_rs485_address),
        entry("EEP32KADR", 9, kw_eeprom_i2c),
        KeywordEntry{"MAKRO", 4, false, true},
        entry("TOUCHMAKRO", 4, touch_macro),
        entry("TEXT", 4, record_row),
        entry("GAUGE", 5, record_row),
        entry("GAUGEPARAM", 10, record_row),
        entry("PORT", 4, record_row),
    };
    // These indices count the rows above from 0: 5 is LEVEL, 9 EEP32KADR, 11 TOUCHMAKRO, 12 TEXT
    // and 15 PORT. A row inserted or moved up there shifts them, and the flags would land on other
    // keywords.
    t[12].whole_word = true;
    t[12].literal_line = true;
    t[13].whole_word = true;
    t[14].whole_word = true;
    t[15].digit_follows = true;
    t[5].lo = 0;
    t[5].hi = 9;
    t[5].range_msg = "wrong parameter (allowed 0..9) !";
    t[5].target = level_target;
    t[5].only_rows = row_bit(MODULE_GRYFON34_R);
    t[9].arg = 32;
    t[9].only_rows = row_bit(MODULE_ZOLT436_D);
    t[11].closes = true;
    t[11].not_rows = row_bit(MODULE_GRYFON34_R);
    return t;
}();

constexpr std::array<int32_t, 4> RATES = {1200, 9600, 57600, 115200};

CompilerProfile make()
{
    CompilerProfile p{};
    p.name = "Testcompiler";
    p.banner = "Test compiler\r\n";
    p.module_rows = [] {
        std::span<const ModuleInfo> rows = module_table_full();
        return std::vector<ModuleInfo>(rows.begin(), rows.end());
    };
    p.expr_build = &test_dialects::PLAIN;
    p.keywords = KEYWORDS;
    p.code_definition = code_table_line;
    p.baud_rates = RATES;
    p.data_start = [](int row) { return row == MODULE_ZOLT436_D ? 3632 : 5888; };
    p.macro_close = count_close;
    return p;
}

}  // namespace

const CompilerProfile& test_profile()
{
    // Built on the first call and kept until the program ends, so fixtures can hold its address.
    static const CompilerProfile p = make();
    return p;
}

// Reads dir.path, which works because dir is declared before work and is therefore constructed
// first.
FrontTest::FrontTest() : work(dir.path)
{
    test_closes = 0;
}

void FrontTest::write(const std::string& name, const std::string& text)
{
    golden_write_file(work + "/" + name, text);
}

CompileContext& FrontTest::fresh()
{
    host = CapturedHost();
    // The old context goes before the new one is built, so a reference from an earlier fresh() is
    // dead from here on. Files in the work folder stay.
    ctx.reset();
    ctx = std::make_unique<CompileContext>(*profile, host.io(work));
    test_closes = 0;
    test_rows.clear();
    return *ctx;
}

int FrontTest::run(const std::vector<std::string>& args)
{
    // Settings made on an earlier context are lost here; a test that needs its own calls fresh()
    // and then compiler_run itself.
    fresh();
    FakeClock clock;
    return compiler_run(*ctx, args);
}

std::string FrontTest::log(const std::string& name)
{
    return golden_read_file(work + "/" + name);
}
