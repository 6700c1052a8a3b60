// The Zolt compiler's upload file: header texts and record form.
#include "zolt/zolt_outputs.h"

#include <array>

#include "frontend/report.h"
#include "zolt/zolt_rows.h"

namespace {

// ESC 'B' 'A' 1 n: bar graph 1 to block n; then ESC '&' 'E' address length 'W'.
constexpr std::array<uint8_t, 4> RECORD_LEAD = {0x1B, 'B', 'A', 0x01};
// ESC 'X' 2, then an EEPROM write of nothing: the module takes the image and restarts.
constexpr std::array<uint8_t, 11> CLOSING = {0x1B, 'X', 0x02, 0x1B, '&', 'E', 0, 0, 0, 0, 'J'};

UploadFormat make_format()
{
    UploadFormat f;
    f.block_unit = 256;
    f.max_blocks = 240;
    f.record_boundary = 256;
    f.record_lead = RECORD_LEAD;
    f.first_number = 0;
    f.area = 'E';
    f.address_bytes = 2;
    f.closing = CLOSING;
    return f;
}

// The I2C EEPROM's header: the module is told to write to the EEPROM at that bus address.
constexpr const char* HEADER_I2C = "\033&EI2C%cA#TP1,6;\033ZTto %dk EEP I2C-address: $%02X";

}  // namespace

const UploadFormat& zolt_upload_format()
{
    static const UploadFormat format = make_format();
    return format;
}

std::string zolt_header_model_name(int row, const std::string& name)
{
    const size_t chars = zolt_row(row).header_name_chars;
    return chars > 0 ? name.substr(0, chars) : name;
}

std::string zolt_upload_header(CompileContext& ctx, const FinishedImage& done, int32_t block_size)
{
    const int row = ctx.module_row;
    if (row < 0 || size_t(row) >= ctx.modules.size())
        return {};
    const ModuleInfo& module = ctx.modules[size_t(row)];
    ctx.model_name = zolt_header_model_name(row, context_model_name(ctx));
    const ZoltRow& facts = zolt_row(row);
    const int y1 = facts.bar_top, y2 = facts.bar_bottom;
    const int right = module.width - 1;
    const int end = done.length / std::max(block_size, 1);
    std::string header =
        text_format(facts.upload_header, ctx.model_name.c_str(), ctx.title.c_str(), done.length,
                    unsigned(done.check), 0, y1, right, y2, end, 0, y1, right, y2, end);
    const CompileOptions& opt = ctx.options;
    if (facts.i2c_eeprom && opt.eeprom_address > 0) {
        // %c of a zero byte would cut the text; the address is never 0 here.
        header += text_format(HEADER_I2C, opt.eeprom_address & 0xFF, opt.eeprom_size_kb,
                              unsigned(opt.eeprom_address & 0xFF));
    }
    return header;
}

UploadFile zolt_upload_file(CompileContext& ctx, const FinishedImage& done)
{
    const UploadFormat& format = zolt_upload_format();
    UploadFile file;
    file.block_size = upload_block_size(done.length, format);
    file.header = zolt_upload_header(ctx, done, file.block_size);
    file.next_number = format.first_number;
    upload_add_records(file, format, 0, 0, uint32_t(done.length));
    return file;
}
