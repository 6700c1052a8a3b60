// Names, quoted texts and path completion at the source cursor.
#include "frontend/source_names.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>

#include "frontend/compile_driver.h"
#include "frontend/compiler_profile.h"
#include "platform/ascii.h"
#include "platform/path.h"
#include "frontend/report.h"

// Reads names, words and quoted texts from ctx.line, starting at ctx.cursor, and turns file names
// into full paths. The scanners share that cursor and move it past what they took, so the order of
// calls decides what is read next. source_file_name joins the steps: it takes the name in angle
// brackets, refuses drive letters, resolves the path and, where the profile allows patterns,
// expands a '?' into ctx.files. Its failures are reported through report_error before it returns
// false.
bool source_is_blank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool source_is_name_char(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

void source_skip_blanks(CompileContext& ctx)
{
    while (!ctx.at_end() && source_is_blank(ctx.at()))
        ++ctx.cursor;
}

// Leaves the cursor on the delimiter. Its stop set is narrower than "not a name character":
// "a.b-c,d" is skipped up to the comma, while source_read_word would stop at the dot.
void source_skip_word(CompileContext& ctx)
{
    while (!ctx.at_end()) {
        unsigned char c = ctx.at();
        if (c == ' ' || c == '\t' || c == ',' || c == ';' || c == ':' || c == '<')
            return;
        ++ctx.cursor;
    }
}

// Returns an empty string when no name character follows the blanks; the blanks stay skipped even
// then.
std::string source_read_word(CompileContext& ctx)
{
    source_skip_blanks(ctx);
    size_t start = ctx.cursor;
    while (!ctx.at_end() && source_is_name_char(ctx.at()))
        ++ctx.cursor;
    return ctx.line.substr(start, ctx.cursor - start);
}

bool source_angle_name(CompileContext& ctx, std::string& name)
{
    name.clear();
    size_t open = ctx.line.find('<', ctx.cursor);
    if (open == std::string::npos)
        return false;
    // A missing '>' is accepted: the name then ends at the first control character or at the end
    // of the line. The cursor stays on the '>' itself, not after it.
    size_t pos = open + 1;
    while (pos < ctx.line.size() && ctx.at(pos) >= 0x20 && ctx.line[pos] != '>')
        ++pos;
    name = ctx.line.substr(open + 1, pos - open - 1);
    ctx.cursor = pos;
    return true;
}

// Needs both quotes, and moves the cursor only when it finds them; text is cleared either way. An
// empty pair "" succeeds with empty text.
bool source_quoted_text(CompileContext& ctx, std::string& text)
{
    text.clear();
    size_t open = ctx.line.find('"', ctx.cursor);
    if (open == std::string::npos)
        return false;
    size_t close = ctx.line.find('"', open + 1);
    if (close == std::string::npos)
        return false;
    text = ctx.line.substr(open + 1, close - open - 1);
    ctx.cursor = close + 1;
    return true;
}

bool source_file_name(CompileContext& ctx, std::string& name)
{
    if (!source_angle_name(ctx, name)) {
        report_error(ctx, ctx.profile.no_file_name_msg);
        return false;
    }
    if (source_drive_refused(ctx, name))
        return false;
    if (!source_full_path(ctx, name)) {
        report_error(ctx, text_format("File name too long (at most %zu characters) !",
                                      ctx.profile.path_limit));
        return false;
    }
    // Emptied for plain names too, so that a list from an earlier pattern does not stay with this
    // file.
    ctx.files = FileList{};
    if (ctx.profile.file_patterns && name.find('?') != std::string::npos)
        source_expand_pattern(ctx, name, ctx.files);
    return true;
}

void source_expand_pattern(CompileContext& ctx, const std::string& pattern, FileList& list)
{
    list = FileList{};
    const size_t slash = pattern.rfind('/');
    list.dir = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
    const std::string part = pattern.substr(list.dir.size());
    std::error_code ec;
    // With the error code passed in, a directory that cannot be opened gives an empty list instead
    // of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(
             context_host_path(ctx, list.dir.empty() ? "." : list.dir), ec)) {
        std::error_code kind;
        const std::string name = entry.path().filename().string();
        // Only the last path part is matched as a pattern; the directory is taken literally. The
        // flags ignore case, treat a backslash as an ordinary character and let a leading dot
        // match only a written dot.
        if (entry.is_regular_file(kind) &&
            fnmatch(part.c_str(), name.c_str(), FNM_CASEFOLD | FNM_NOESCAPE | FNM_PERIOD) == 0)
            list.names.push_back(name);
    }
    // Case ignored first, so "a2" stands between "A1" and "B1"; the bytes decide a tie.
    std::sort(list.names.begin(), list.names.end(), [](const std::string& a, const std::string& b) {
        const auto upper = [](char x, char y) { return ascii_upper(x) < ascii_upper(y); };
        if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), upper))
            return true;
        // Neither name being smaller means they differ at most in case, as "a1" and "A1" do; the
        // byte comparison then puts "A1" first.
        if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), upper))
            return false;
        return a < b;
    });
    // Cut after sorting, so the names kept are the first in order and not whichever the directory
    // listed first. The error is counted, but the shortened list is still handed back.
    if (list.names.size() > FILE_LIST_LIMIT) {
        report_error(ctx, text_format("Too many files for <%s> (at most %zu) !", pattern.c_str(),
                                      FILE_LIST_LIMIT));
        list.names.resize(FILE_LIST_LIMIT);
    }
    const size_t at = part.find('?');
    if (list.names.empty() || at == std::string::npos)
        return;
    const std::string& first = list.names.front();
    int64_t number = -1;
    for (size_t i = at; i < first.size() && first[i] >= '0' && first[i] <= '9'; ++i)
        number = std::min<int64_t>((number < 0 ? 0 : number) * 10 + (first[i] - '0'), INT32_MAX);
    list.first_number = int32_t(number);
}

std::string source_name_to_path(std::string name)
{
    return path_from_windows(name).path;
}

bool source_drive_refused(CompileContext& ctx, const std::string& name)
{
    if (!path_has_drive(name))
        return false;
    report_error(ctx,
                 "Cannot use <" + name +
                     ">: drive letters do not exist on Linux, name it relative to the source !");
    return true;
}

std::string source_directory_of(const std::string& path)
{
    return path_dir_part(path);
}

// Changes name only on success; when the path is too long the caller still has the name as it was.
bool source_full_path(CompileContext& ctx, std::string& name)
{
    std::string work = source_name_to_path(name);
    bool has_drive = work.find(':') != std::string::npos;
    // A plain name is placed under the current frame's path: with "src/" there, "a.inc" becomes
    // "src/a.inc". Names starting with '.' or '/' are left as they are, and so is any name when no
    // source is open.
    if (!has_drive && (work.empty() || (work[0] != '.' && work[0] != '/')) && ctx.level >= 0)
        work = ctx.frame().path + work;
    std::string full = work;
    if (!has_drive) {
        // A leading '.' counts from the directory of the open source, other relative names from
        // the working directory.
        bool beside_source = !work.empty() && work[0] == '.' && ctx.level >= 0;
        full = path_full(work, beside_source ? ctx.frame().directory : ctx.io.work_dir);
    }
    // The limit applies to the resolved path, so a short name can fail in a deep directory; a
    // length equal to the limit still passes.
    if (full.size() > ctx.profile.path_limit)
        return false;
    name = full;
    return true;
}
