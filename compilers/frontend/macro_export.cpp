// Export of finished macros.
#include "frontend/macro_export.h"

#include "frontend/compile_driver.h"
#include "platform/ascii.h"
#include "frontend/line_dispatch.h"
#include "frontend/macro_directory.h"
#include "frontend/report.h"
#include "frontend/source_names.h"

namespace {

constexpr int VALUES_PER_ROW = 20;

// A name that would put the file anywhere but in the source's directory.
bool leaves_directory(const std::string& name)
{
    return name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
           name.find("..") != std::string::npos;
}

// Only blanks are replaced and letters raised, so "my logo" becomes "MY_LOGO"; other characters
// pass through into the C identifier.
std::string identifier_of(std::string name)
{
    for (char& c : name) {
        c = ascii_upper(c);
        if (c == ' ')
            c = '_';
    }
    return name;
}

bool write_file(CompileContext& ctx, const std::string& path, std::span<const uint8_t> bytes)
{
    const std::string shown = context_host_path(ctx, path);
    return context_write_file(ctx, path, bytes,
                              text_format("Cannot write File %s !", shown.c_str()));
}

}  // namespace

void kw_export_macro(CompileContext& ctx, const KeywordEntry&)
{
    MacroExportSettings& exports = ctx.macros.exports;
    size_t start = ctx.cursor;
    int32_t mode = 0;
    if (keyword_parameter(ctx, mode)) {
        // A wrong mode is reported and the earlier mode stays, but the type and name below are
        // still replaced.
        if (mode < 0 || mode > 3)
            report_error(ctx, "wrong parameter (allowed 0..3) !");
        else
            exports.mode = mode;
    }
    // The cursor goes back to the keyword before each search, so reading the mode or the type does
    // not affect where the next search begins.
    ctx.cursor = start;
    std::string type, name;
    source_quoted_text(ctx, type);
    ctx.cursor = start;
    source_angle_name(ctx, name);
    // Both are stored even when empty, which replaces the values of an earlier EXPORTMACRO line;
    // macro_export then uses its defaults.
    exports.type = type.substr(0, MACRO_EXPORT_TYPE_MAX);
    exports.name = name.substr(0, MACRO_EXPORT_NAME_MAX);
    if (source_drive_refused(ctx, exports.name)) {
        exports.name.clear();
        // Mode 0 turns the export off, since macro_close calls macro_export only for a nonzero
        // mode. Clearing the name alone would export under the default one.
        exports.mode = 0;
    } else if (leaves_directory(exports.name)) {
        report_error(ctx, text_format("Cannot write File %s !", exports.name.c_str()));
        exports.name.clear();
        exports.mode = 0;
    }
}

std::string macro_export_header_text(const std::string& kind_name, int32_t number,
                                     const std::string& identifier, const std::string& type,
                                     std::span<const uint8_t> body)
{
    const char* id = identifier.c_str();
    std::string text = text_format("/* %s %d as include */\r\n", kind_name.c_str(), number);
    text += text_format("\r\n#define %s_LEN  %ld\r\n", id, long(body.size()));
    text += text_format("\r\n%s %s[%s_LEN] =", type.c_str(), id, id);
    text += "\r\n{";
    for (size_t i = 0; i < body.size(); ++i) {
        // The comma is written in front of each value but the first, so none trails the last. With
        // 20 values per row, a new row starts at i = 20, 40 and so on.
        const char* format = i == 0 ? "\r\n  %3d" : i % VALUES_PER_ROW == 0 ? ",\r\n  %3d" : ",%3d";
        text += text_format(format, int(body[i]));
    }
    text += "\r\n};\r\n";
    return text;
}

void macro_export(CompileContext& ctx, const MacroKind& kind, int32_t number, int32_t page,
                  std::span<const uint8_t> body)
{
    const MacroExportSettings& exports = ctx.macros.exports;
    // The settings last until the next EXPORTMACRO line, so a given name applies to each macro
    // closed meanwhile, without number or page.
    std::string name = !exports.name.empty() ? exports.name
                       : page != 0           ? text_format("%s_%d_page_%d", kind.name, number, page)
                                             : text_format("%s_%d", kind.name, number);
    // The last extension is dropped because ".h" or ".bin" is added below: "logo.h" gives "logo"
    // and "a.b.c" gives "a.b".
    size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    // The two bits are tested separately, so mode 3 writes both files, and a failed header does
    // not stop the raw one.
    if (exports.mode & 1) {
        // The path is built before the name becomes an identifier, so the header file keeps the
        // spelling given.
        std::string path = ctx.source_dir + name + ".h";
        name = identifier_of(name);
        std::string type = exports.type.empty() ? "unsigned char" : exports.type;
        std::string text = macro_export_header_text(kind.name, number, name, type, body);
        write_file(ctx, path,
                   std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    }
    if (exports.mode & 2) {
        std::string path = ctx.source_dir + name + ".bin";
        write_file(ctx, path, body);
    }
}
