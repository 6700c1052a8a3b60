// The Wexo compiler's own keyword handlers: answer time and touch firmware.
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/compile_context.h"
#include "frontend/line_dispatch.h"
#include "frontend/report.h"
#include "frontend/source_names.h"
#include "wexo/wexo_profile.h"
#include "wexo/wexo_touch.h"

// A line without a usable parameter leaves the answer time as it was.
void kw_timeout(CompileContext& ctx, const KeywordEntry&)
{
    int32_t value = 0;
    if (!keyword_parameter(ctx, value))
        return;
    // A value out of range selects 100 instead of the nearest limit, so 0 and 300 both give 100.
    ctx.options.reply_timeout = value >= 1 && value <= 255 ? value : 100;
}

void kw_pcap(CompileContext& ctx, const KeywordEntry&)
{
    CompileOptions& opt = ctx.options;
    // Cleared before any check, so a line that fails also drops the firmware of an earlier PCAP
    // line.
    opt.touch_firmware.clear();
    if (ctx.line.find('<', ctx.cursor) == std::string::npos) {
        report_error(ctx, "file not found");
        return;
    }
    std::string path;
    if (!source_file_name(ctx, path))
        return;
    // A host without an open_file function is treated like a file that cannot be opened.
    FILE* file = ctx.io.open_file ? ctx.io.open_file(path, "rb") : nullptr;
    if (!file) {
        report_error(ctx, "Could not open file or file corrupt");
        return;
    }
    const size_t slash = path.find_last_of("/\\");
    opt.touch_firmware_label = slash == std::string::npos ? path : path.substr(slash + 1);
    // One byte more than the file may hold tells a longer file.
    std::vector<uint8_t> bytes(TOUCH_FILE_SIZE + 1);
    // Shrinks the buffer to what was read, so that its size tells touch_parse whether the file is
    // too short or too long.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    TouchFirmware firmware{};
    if (!touch_parse(bytes, firmware)) {
        report_error(ctx, "File corrupt");
        return;
    }
    opt.touch_firmware.assign(firmware.begin(), firmware.end());
}
