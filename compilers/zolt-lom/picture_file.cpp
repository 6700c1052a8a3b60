/*
 * Loads a whole picture file into the caller's buffer with a single binary read, and reports an
 * error and returns false when that cannot be done.
 */
#include "zolt-lom/picture_file.h"

#include <cstdio>

#include "frontend/report.h"

bool picture_file_read(CompileContext& ctx, const std::string& path, size_t limit,
                       std::vector<uint8_t>& data)
{
    FILE* file = ctx.io.open_file ? ctx.io.open_file(path, "rb") : nullptr;
    if (!file) {
        report_error(ctx, text_format("Cannot Open Picturefile <%s> !", path.c_str()));
        return false;
    }
    // After a failure from here on, data keeps this full size, so its contents count only when the
    // result is true.
    data.resize(limit);
    const size_t n = std::fread(data.data(), 1, data.size(), file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {  // a directory, or the disk failed
        report_error(ctx, text_format("Cannot Open Picturefile <%s> !", path.c_str()));
        return false;
    }
    // A full buffer cannot tell a file of exactly limit bytes from a longer one, so both are
    // refused; with a limit of 100, 99 bytes still pass.
    if (n >= limit) {
        report_error(ctx, "Picturefile is to big !");
        return false;
    }
    data.resize(n);
    return true;
}
