// The include stack and the line reader.
#include "frontend/source_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "frontend/compiler_profile.h"
#include "platform/path.h"
#include "frontend/report.h"
#include "frontend/source_names.h"

// A compile reads its files from one thread only: the byte reads skip the stream's lock.

namespace {

// True when only a line end (LF, CR LF, or CR before the end of the file) or the end of the
// file follows; the line end is consumed. When false, a byte of the line may be consumed too.
bool line_end_follows(FILE* file)
{
    const int c = getc_unlocked(file);
    if (c == EOF || c == '\n')
        return true;
    if (c != '\r')
        return false;
    const int d = getc_unlocked(file);
    return d == EOF || d == '\n';
}

}  // namespace

bool source_read_line(CompileContext& ctx)
{
    IncludeFrame& top = ctx.frame();
    std::string& line = ctx.line;
    line.clear();
    ctx.cursor = 0;
    const size_t limit = ctx.profile.line_limit;
    int c = 0;
    while (line.size() < limit && (c = getc_unlocked(top.handle)) != EOF) {
        line.push_back(char(c));
        if (c == '\n')
            break;
    }
    if (line.empty())
        return false;
    ++top.line;
    if (line.size() == limit && line.back() != '\n' && !line_end_follows(top.handle)) {
        // The rest of the line is skipped, not read as a line of its own: the line is
        // refused whole.
        while ((c = getc_unlocked(top.handle)) != EOF && c != '\n') {
        }
        line.resize(std::min(line.find('\0'), line.size()));  // for the error's echo
        report_error(ctx, text_format("Line too long (at most %zu characters) !", limit));
        line.clear();
        return true;
    }
    size_t nul = line.find('\0');
    if (nul != std::string::npos)
        line.resize(nul);
    while (line.size() > 1 && (unsigned char)line.back() < 0x20)
        line.pop_back();
    return true;
}

namespace {

void refuse(CompileContext& ctx, const std::string& message)
{
    // The frame was not pushed: the error names the including file and line.
    report_error(ctx, message);
}

}  // namespace

bool source_open_include(CompileContext& ctx, const std::string& name, int32_t repeat)
{
    const CompilerProfile& profile = ctx.profile;
    const std::string cannot_open = "Cannot Open File <" + name + "> !";
    if (source_drive_refused(ctx, name))
        return false;
    if (name.size() > profile.frame_name_limit) {
        refuse(ctx, text_format("File name too long (at most %zu characters) !",
                                profile.frame_name_limit));
        return false;
    }
    if (ctx.level + 1 >= profile.include_depth) {
        // The file may well exist: say why it is not opened.
        refuse(ctx, text_format("Includes nest too deep (at most %d levels): <%s> not opened !",
                                profile.include_depth, name.c_str()));
        return false;
    }
    IncludeFrame frame;
    frame.name = name;
    frame.repeat = repeat;
    std::string path = source_name_to_path(name);
    frame.directory = source_directory_of(path);
    // Relative names are completed against the work directory, so the directory is absolute.
    if (frame.directory.empty())
        frame.directory = ctx.io.work_dir + "/";
    else if (frame.directory[0] != '/')
        frame.directory = path_join(ctx.io.work_dir, frame.directory);
    if (frame.directory.size() > profile.frame_name_limit) {
        refuse(ctx, text_format("Directory name too long (at most %zu characters) !",
                                profile.frame_name_limit));
        return false;
    }
    if (!path.empty() && path[0] != '/')
        path = ctx.io.work_dir + "/" + path;
    FILE* handle = ctx.io.open_file ? ctx.io.open_file(path, "rb") : nullptr;
    if (!handle) {
        refuse(ctx, cannot_open);
        return false;
    }
    struct stat st {};
    if (fstat(fileno(handle), &st) == 0 && S_ISREG(st.st_mode)) {
        frame.device = uint64_t(st.st_dev);
        frame.inode = uint64_t(st.st_ino);
        for (int i = 0; i <= ctx.level; ++i) {
            if (ctx.frames[i].inode == frame.inode && ctx.frames[i].device == frame.device &&
                frame.inode != 0) {
                std::fclose(handle);
                refuse(ctx, cannot_open);
                return false;
            }
        }
    } else if (fileno(handle) >= 0 && !S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) &&
               !S_ISCHR(st.st_mode)) {
        // A directory or other non-file cannot be read as a source.
        std::fclose(handle);
        refuse(ctx, cannot_open);
        return false;
    }
    frame.handle = handle;
    ++ctx.level;
    if (int(ctx.frames.size()) <= ctx.level)
        ctx.frames.resize(size_t(ctx.level) + 1);
    ctx.frames[ctx.level] = std::move(frame);
    report_output(ctx, "Open File <" + name + ">\r\n", profile.open_file_mask);
    return true;
}

bool source_include_end(CompileContext& ctx)
{
    IncludeFrame& top = ctx.frame();
    if (top.repeat < 2) {
        if (top.handle)
            std::fclose(top.handle);
        top = IncludeFrame();
        --ctx.level;
        return ctx.level >= 0;
    }
    std::rewind(top.handle);
    --top.repeat;
    top.line = 0;
    return true;
}
