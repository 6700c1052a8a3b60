#include "frontend/picture_file.h"

#include <algorithm>
#include <cstdio>

#include "frontend/compiler_profile.h"
#include "frontend/enc_bytes.h"
#include "frontend/flash_image.h"
#include "frontend/report.h"
#include "frontend/source_names.h"

bool picture_file_read(CompileContext& ctx, const std::string& path, size_t limit,
                       std::vector<uint8_t>& data)
{
    FILE* file = ctx.io.open_file ? ctx.io.open_file(path, "rb") : nullptr;
    if (!file) {
        report_error(ctx, text_format("Cannot Open Picturefile <%s> !", path.c_str()));
        return false;
    }
    // The buffer grows with what the file holds, up to limit: a small picture does not cost
    // the whole room left in the image.
    size_t n = 0;
    for (size_t size = std::min<size_t>(limit, 8 * 1024);; size = std::min(limit, 2 * size)) {
        data.resize(size);
        n += std::fread(data.data() + n, 1, size - n, file);
        if (n < size || size == limit)
            break;
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {  // a directory, or the disk failed
        report_error(ctx, text_format("Cannot Open Picturefile <%s> !", path.c_str()));
        return false;
    }
    if (n >= limit) {
        report_error(ctx, "Picturefile is to big !");
        return false;
    }
    data.resize(n);
    return true;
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
    if (ctx.image.picture_table[size_t(number)] != FLASH_UNSET) {
        report_error(ctx, text_format("Button/Picturenumber %d already exists !", number));
        return false;
    }
    if (!source_file_name(ctx, path))
        return false;
    report_output(ctx, text_format("Import Picture-File <%s>\r\n", path.c_str()), REPORT_ALL);
    return true;
}
