// Picture-file front ends: programs hand a path to a loader or to the saver, which picks the
// reader or writer by the extension of the path's file name (any case) and puts the result
// into a picture list. A single picture lands in slot 1 with count 1 and first 1; GIF
// animations set first, count and the slots themselves.
//
// There are three loaders, which differ in the formats they take: imgfile_load (pictures,
// animations and fonts for picture import), imgfile_load_for_edit (a picture editor's loader,
// which also applies a size limit and border removal) and imgfile_load_frame (a frame picture
// for screen copies); and one saver. The caller's settings come in option records. After a
// failed load the list is empty (count 0) and the status says why.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "imaging/picture/dib.h"
#include "imaging/fonts/font_text.h"
#include "imaging/picture/palette.h"

// How the readers read: the caller's threshold and gamma switch, its limits, and the rules
// where the readers of different programs differ (bmp.h, png_to_dib.h, tga.h).
struct ImgfileReadOptions {
    int alpha_threshold = 128;    // an alpha below it makes a pixel transparent (PNG, Targa, BMP)
    int gamma = 0;                // nonzero: PNG files get their gamma applied
    bool bmp_fixed_bgra = false;  // BmpReadOptions::fixed_bgra
    bool png_palette1_as_4bit = false;           // PngReadOptions::palette1_as_4bit
    bool png_full_tables = false;                // PngReadOptions::full_tables
    KeySearch key_search = KeySearch::Standard;  // PNG pictures' free key colour
    bool tga_min_palette = true;  // 8-bit Targa pictures reduced to the colours they use
    ImgLimits limits;             // the largest picture and the list's room (TOO_LARGE, TOO_MANY)
    FxtReport fxt_report;         // gets every error of a font text (with the file's name)
};

// The picture editor's loader's options on top of the readers'.
struct ImgfileEditOptions {
    ImgfileReadOptions read;
    int32_t max_width = DIB_MAX_DIMENSION;  // the largest single picture kept
    int32_t max_height = DIB_MAX_DIMENSION;
    int remove_border = 0;  // 0..4, see imgfile_load_for_edit
    // Told just before a single picture larger than the maximum is scaled down to it, so that
    // the caller can say so; may be empty.
    std::function<void()> on_scale_down;
};

// The saver's options.
struct ImgfileSaveOptions {
    char c_layout = 'H';      // .H exports: 'V' vertical (BLV layout), anything else horizontal
    char basic_layout = 'H';  // .BAS exports likewise
    int rle_mode = 2;         // .G16 files: RLE_OFF, RLE_ALWAYS or RLE_AUTO (g16_block.h)
};

// The extension of the path's file name from its last '.', in upper case (".PNG"); empty
// when the file name has no '.'. A '.' in a directory name does not count.
std::string imgfile_extension(const std::string& path);

// Frees the list and loads the file: .BMP, .BH7, .BLH (with the mirror flag), .BLV, .JPG,
// .TGA, .PNG as a single picture; .FXT, .G16, .G24 and .GIF as lists.
ImgStatus imgfile_load(ImageList& list, const std::string& path, int mirror,
                       const ImgfileReadOptions& options = {});

// The same on file bytes already in memory, the type given by name's extension.
ImgStatus imgfile_load_bytes(ImageList& list, std::span<const uint8_t> file,
                             const std::string& name, int mirror,
                             const ImgfileReadOptions& options = {});

// The picture editor's loader: .BMP or .RLE, .PNG, .BLG, .BLV, .BLH, .BH7, .JPG, .TGA, then
// .FXT, .G16 and .GIF. A single picture larger than the maximum gets its border cut
// (remove_border 1 or 2: a uniform border; 3 or 4: a border of the key colour when the list is
// transparent) and, when still too large, on_scale_down and a scale to fit inside the maximum
// keeping its proportions (the key kept sharp). Then a single picture of more than 1 bit that
// is not a square of 8 x 8 or 24 x 24 pixels loses its uniform border (remove_border 1) or its
// key-coloured border (remove_border 3, transparent lists). After a successful load
// `converted` is 1 when the picture came from a .JPG, .TGA or .GIF file or was larger than the
// maximum, else 0; a failed load leaves it unchanged.
ImgStatus imgfile_load_for_edit(ImageList& list, const std::string& path, int mirror,
                                const ImgfileEditOptions& options, int& converted);

// Writes the list's current picture (slot first + current) by the path's extension: .BMP and
// .RLE (uncompressed), .PNG (the key as transparency when the list is transparent), .BLG
// (with the key), .BLV, .BLH (with the mirror flag), .BH7, .H and .BAS source exports (layout
// by the options, document named after the file); the whole list to .G16 (run-length mode by
// the options; a list of another depth is converted on the way, the caller's list stays as it
// is) and .FXT (1-bit pictures). Any other extension fails with FILE_TYPE, nothing written.
ImgStatus imgfile_save(const ImageList& list, const std::string& path, int mirror,
                       const ImgfileSaveOptions& options = {});

// The frame-picture loader: .BMP, .TGA, .PNG, then .G16, .G24 and .GIF.
ImgStatus imgfile_load_frame(ImageList& list, const std::string& path,
                             const ImgfileReadOptions& options = {});
