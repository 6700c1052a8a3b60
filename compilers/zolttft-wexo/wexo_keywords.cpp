// The Wexo compiler's own keyword handlers: answer time and touch firmware.
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/compile_context.h"
#include "frontend/line_dispatch.h"
#include "frontend/report.h"
#include "frontend/source_names.h"
#include "zolttft-wexo/wexo_profile.h"

namespace {

constexpr size_t FIRMWARE_BYTES = 239;
// Each value takes five characters with its comma and the last has no comma: 239 * 5 - 1 = 1194. A
// file with a final line break is therefore refused.
constexpr size_t FIRMWARE_FILE_SIZE = FIRMWARE_BYTES * 5 - 1;

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The values, each exactly "0x" and two hexadecimal digits, a comma between two; false for
// anything else.
bool parse_firmware(const std::string& text, std::vector<uint8_t>& out)
{
    // The text must hold at least FIRMWARE_FILE_SIZE characters, as the indexes are not checked
    // here. The last value starts at 238 * 5 = 1190 and ends at 1193.
    out.clear();
    for (size_t i = 0; i < FIRMWARE_BYTES; ++i) {
        const size_t at = i * 5;
        const int hi = hex_digit(text[at + 2]), lo = hex_digit(text[at + 3]);
        const bool last = i + 1 == FIRMWARE_BYTES;
        if (text[at] != '0' || (text[at + 1] != 'x' && text[at + 1] != 'X') || hi < 0 || lo < 0 ||
            (!last && text[at + 4] != ','))
            return false;
        out.push_back(uint8_t(hi * 16 + lo));
    }
    return true;
}

}  // namespace

void kw_timeout(CompileContext& ctx, const KeywordEntry&)
{
    int32_t value = 0;
    if (!keyword_parameter(ctx, value))
        return;
    // A value outside 1 to 255 is replaced without an error: both 0 and 300 give 100.
    ctx.options.reply_timeout = value >= 1 && value <= 255 ? value : 100;
}

void kw_pcap(CompileContext& ctx, const KeywordEntry&)
{
    CompileOptions& opt = ctx.options;
    // Cleared first, so a failing line leaves no firmware, not that of an earlier line.
    opt.touch_firmware.clear();
    if (ctx.line.find('<', ctx.cursor) == std::string::npos) {
        report_error(ctx, "file not found");
        return;
    }
    std::string path;
    if (!source_file_name(ctx, path))
        return;
    FILE* file = ctx.io.open_file ? ctx.io.open_file(path, "rb") : nullptr;
    if (!file) {
        report_error(ctx, "Could not open file or file corrupt");
        return;
    }
    // Either kind of slash ends the folder part, so the label is the bare file name.
    const size_t slash = path.find_last_of("/\\");
    opt.touch_firmware_label = slash == std::string::npos ? path : path.substr(slash + 1);
    // One byte more than a valid file has, so a longer file shows as a count of 1195 and fails the
    // size test.
    std::string text(FIRMWARE_FILE_SIZE + 1, '\0');
    const size_t got = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    std::vector<uint8_t> firmware;
    if (got != FIRMWARE_FILE_SIZE || !parse_firmware(text, firmware)) {
        report_error(ctx, "File corrupt");
        return;
    }
    opt.touch_firmware = std::move(firmware);
}
