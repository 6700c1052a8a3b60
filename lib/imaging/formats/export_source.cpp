/*
 * Turns a 1-bit picture into source text that declares it as a byte array. Each exporter packs the
 * picture with the BLH or BLV encoder, derives the array name from the target path, builds the
 * whole text in memory and writes it in one call. Both text builders filter the names they are
 * given and send their output through one helper that sets the line ends.
 */
#include "imaging/formats/export_source.h"

#include <cstdarg>
#include <cstdio>

#include "imaging/formats/blh_format.h"
#include "imaging/formats/blv_format.h"
#include "imaging/picture/modbmp_file.h"
#include "platform/text_format.h"

namespace {

// The block is bound by reference, so in a call such as take(blh_encode(dib, block), block) the
// encoder has filled it before this body runs. The kind of error is dropped; callers see only that
// there is no data.
std::optional<std::vector<uint8_t>> take(const ImgStatus& ok, EncodedBlock& block)
{
    if (!ok)
        return std::nullopt;
    return std::move(block.data);
}

std::optional<std::vector<uint8_t>> pack(const DibImage& dib, char layout)
{
    return layout == 'V' ? export_pack_vertical(dib) : export_pack_horizontal(dib);
}

// Appends printf-style text, turning every "\n" into CR LF.
__attribute__((format(printf, 2, 3))) void put(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = text_vformat(format, args);
    va_end(args);
    // Runs over the expanded text, so a line feed that came in through an argument gets its CR as
    // well.
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
}

ImgStatus write_text(const std::string& path, const std::string& text)
{
    return modbmp_write_file(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

}  // namespace

std::optional<std::vector<uint8_t>> export_pack_horizontal(const DibImage& dib)
{
    EncodedBlock block;
    return take(blh_encode(dib, block), block);
}

std::optional<std::vector<uint8_t>> export_pack_vertical(const DibImage& dib)
{
    EncodedBlock block;
    return take(blv_encode(dib, block), block);
}

std::string export_clean_text(std::string_view text)
{
    std::string out;
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative, fall below 0x20 and be
        // dropped; the cast keeps them.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            continue;
        // Looks at the output rather than the input, so a star and a slash that meet only after a
        // control character between them was removed are still split.
        if (c == '/' && !out.empty() && out.back() == '*')
            out += ' ';
        out += c;
    }
    return out;
}

std::string export_array_name(std::string_view path)
{
    // The folder goes first so that a dot in it cannot be taken for the extension: "a.b/logo
    // 1.bmp" becomes "logo 1.bmp", then "logo 1", and ends as "Image_logo_1".
    const size_t slash = path.find_last_of("\\/");
    std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = file.rfind('.');
    if (dot != std::string_view::npos)
        file = file.substr(0, dot);
    std::string name = "Image_";
    for (char c : file)
        name += c == ' ' ? '_' : c;
    return export_clean_text(name);
}

std::string export_c_text(const std::vector<uint8_t>& packed, std::string_view name,
                          std::string_view document)
{
    if (packed.size() < 2)
        return {};
    const std::string n = export_clean_text(name);
    const std::string d = export_clean_text(document);
    std::string out;
    // This comment stays open until the line about the image data, so the document name printed
    // inside it must not contain a comment end.
    put(out, "/* File '%s' as include\n", d.c_str());
    put(out, "\n the array starts with a 2 byte header:");
    put(out, "\n  1th Byte: Width of image in dots");
    put(out, "\n  2th Byte: Height of image in dots");
    put(out, "\n  After that image data will follow */\n");
    put(out, "\n#define %s_LEN  %ld\n", n.c_str(), long(packed.size()));
    put(out, "\n%s %s[%s_LEN] =", "unsigned char", n.c_str(), n.c_str());
    put(out, "\n{");
    put(out, "\n  %3d,%3d", int(packed.at(0)), int(packed.at(1)));
    // Each value brings its own separator in front, so no comma trails the last one. Lines break
    // at i = 2, 18, 34 and so on, which leaves the two header bytes on a line of their own and
    // puts 16 values on each full line.
    for (size_t i = 2; i < packed.size(); ++i)
        put(out, (i - 2) % 16 == 0 ? ",\n  %3d" : ",%3d", int(packed[i]));
    put(out, "\n};\n");
    return out;
}

std::string export_basic_text(const std::vector<uint8_t>& packed, std::string_view name,
                              std::string_view document)
{
    if (packed.size() < 2)
        return {};
    const std::string n = export_clean_text(name);
    // The apostrophe comment ends with its line, so a line break left in the document name would
    // spill the rest of it into the code.
    const std::string d = export_clean_text(document);
    std::string out;
    put(out, "'File '%s' as array\n", d.c_str());
    put(out, "\n'the array starts with a 2 byte header:");
    put(out, "\n' 1th Byte: Width of image in dots");
    put(out, "\n' 2th Byte: Height of image in dots");
    put(out, "\n' After that font data will follow\n");
    put(out, "\nDim %s(%d)=_", n.c_str(), int(packed.size()));
    put(out, "\n{_");
    put(out, "\n  %3d,%3d", int(packed.at(0)), int(packed.at(1)));
    // As in the C text, but each break inside the statement needs an underscore before it to
    // continue the line.
    for (size_t i = 2; i < packed.size(); ++i)
        put(out, (i - 2) % 16 == 0 ? ",_\n  %3d" : ",%3d", int(packed[i]));
    put(out, "_\n};\n");
    return out;
}

ImgStatus export_c_array(const DibImage& dib, char layout, const std::string& path,
                         std::string_view document)
{
    const auto packed = pack(dib, layout);
    if (!packed)
        return {ImgError::WRONG_PICTURE, "only 1-bit pictures below 256 dots a side"};
    return write_text(path, export_c_text(*packed, export_array_name(path), document));
}

ImgStatus export_basic_array(const DibImage& dib, char layout, const std::string& path,
                             std::string_view document)
{
    const auto packed = pack(dib, layout);
    if (!packed)
        return {ImgError::WRONG_PICTURE, "only 1-bit pictures below 256 dots a side"};
    return write_text(path, export_basic_text(*packed, export_array_name(path), document));
}
