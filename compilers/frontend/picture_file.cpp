/*
 * Helpers for source lines that import pictures: picture_line_start parses a line up to its file
 * name, picture_file_read loads a file through the host's open_file, and picture_refusal words the
 * message for a picture the library turned down. The first two report their own errors and return
 * false, while picture_refusal only builds text.
 */
#include "frontend/picture_file.h"

#include <algorithm>
#include <cstdio>

#include "frontend/compiler_profile.h"
#include "frontend/enc_bytes.h"
#include "frontend/flash_image.h"
#include "frontend/report.h"
#include "frontend/source_names.h"
#include "platform/file_io.h"

bool picture_file_read(CompileContext& ctx, const std::string& path, size_t limit,
                       std::vector<uint8_t>& data)
{
    FILE* file = ctx.io.open_file ? ctx.io.open_file(path, "rb") : nullptr;
    if (!file) {
        report_error(ctx, text_format("Cannot Open Picturefile <%s> !", path.c_str()));
        return false;
    }
    // The size is looked at before anything is read: a file of limit bytes or more is
    // refused at once.
    const PlatformError read = file_read_stream(file, data, limit > 0 ? limit - 1 : 0);
    // Closed before the result is examined, so none of the returns below leaves the file open.
    std::fclose(file);
    if (read == PlatformError::TOO_LARGE) {
        report_error(ctx, "Picturefile is to big !");
        return false;
    }
    if (read != PlatformError::NONE) {  // a directory, a pipe, or the disk failed
        report_error(ctx, text_format("Cannot Open Picturefile <%s> !", path.c_str()));
        return false;
    }
    return true;
}

std::string picture_refusal(const std::string& message, const ImgStatus& why)
{
    size_t end = message.rfind('!');
    if (end == std::string::npos)
        end = message.size();
    // The blanks before the '!' stay with it: "Too big !" with reason x becomes "Too big (x) !".
    // Without a '!' the reason goes behind the text, ahead of trailing blanks.
    size_t cut = end;
    while (cut > 0 && message[cut - 1] == ' ')
        --cut;
    return message.substr(0, cut) + " (" + why.message() + ")" + message.substr(cut);
}

bool picture_line_start(CompileContext& ctx, int& number, std::string& path)
{
    if (ctx.module_row < 0 || size_t(ctx.module_row) >= ctx.modules.size()) {
        report_error(ctx, ctx.profile.no_module_msg);
        return false;
    }
    source_skip_word(ctx);
    if (!ctx.at_end())
        ++ctx.cursor;
    std::vector<uint8_t> numbers;
    if (parse_byte_list(ctx, numbers, ctx.profile.enc_dialect.list_limit) == 0) {
        report_error(ctx, "No Picturenumber !");
        return false;
    }
    number = numbers[0];
    // The number comes from a byte, so the index is 0 to 255. The slot is only tested here, not
    // taken.
    if (ctx.image.picture_table[size_t(number)] != FLASH_UNSET) {
        report_error(ctx, text_format("Button/Picturenumber %d already exists !", number));
        return false;
    }
    if (!source_file_name(ctx, path))
        return false;
    report_output(ctx, text_format("Import Picture-File <%s>\r\n", path.c_str()), REPORT_ALL);
    return true;
}
