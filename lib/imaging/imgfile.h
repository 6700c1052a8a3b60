// Picture-file front ends: programs hand a path to a loader or to the saver, which picks the
// reader or writer by the extension of the path's file name (any case) and puts the result
// into a picture list. A single picture lands in slot 1 with count 1 and first 1; GIF
// animations set first, count and the slots themselves.
//
// There are three loaders, one per kind of caller: imgfile_load (the picture import of the
// ZoltTFT compiler and the instrument designer), imgfile_load_for_edit with imgfile_save (the
// bitmap editor, with its picture options) and imgfile_load_frame (the hardcopy viewer's frame
// picture). Results are 1 or more for success and 0 for failure; after a failed load the list
// is empty (count 0) and error, when given, says why.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "imaging/dib.h"
#include "imaging/bmp.h"
#include "imaging/png_to_dib.h"
#include "imaging/tga.h"

// Settings of the readers for imgfile_load and imgfile_load_frame: the calling program's
// threshold and gamma switch, and where its readers differ (the instrument designer reads
// BMP files as the hardcopy viewer does and PNG files its own way; the ZoltTFT compiler keeps
// 8-bit Targa tables whole). imgfile_load_frame always reads as the hardcopy viewer.
struct ImgfileReadOptions {
    int alpha_threshold = 128;  // an alpha below it makes a pixel transparent (PNG, Targa, BMP)
    int gamma = 0;              // nonzero: PNG files get their gamma applied
    BmpVariant bmp = BmpVariant::Standard;
    PngProgram png = PngProgram::Standard;
    TgaProgram tga = TgaProgram::Standard;
};

// The bitmap editor's picture options (section [PixelForge] of its settings file).
struct PixelForgeSettings {
    int32_t max_width = 800;  // MaxSize "800,800": the largest single picture the editor keeps
    int32_t max_height = 800;
    int do_rle = 2;             // DoRLE: run-length mode of the .G16 writer
    int do_gamma = 0;           // DoGamma
    int alpha_threshold = 128;  // AlphaThreshold
    int remove_border = 4;      // RemoveBorder 0..4, see imgfile_load_for_edit
};

struct IniFile;

// The options from section [PixelForge] of the editor's settings file, each missing or
// unusable value (a MaxSize that is not two numbers of 1 or more) at its default.
PixelForgeSettings pixelforge_settings_read(const IniFile& ini);

// Writes the options back into section [PixelForge] (MaxSize as "width,height").
void pixelforge_settings_write(IniFile& ini, const PixelForgeSettings& settings);

// A message for the user (caption, text), shown by the caller in its own way.
using ImgfileNotice = std::function<void(const std::string& caption, const std::string& text)>;

constexpr const char* IMGFILE_TOO_BIG_CAPTION = "Information";
constexpr const char* IMGFILE_TOO_BIG_TEXT =
    "Image is too big for PixelForge\nimage will be resized!";

// The bitmap editor's side of loading and saving.
struct PixelForgeState {
    PixelForgeSettings settings;
    // Set after every successful load: 1 when the picture came from a .JPG, .TGA or .GIF file
    // or was larger than MaxSize (Save then asks for a name, as Save As does), else 0.
    int picture_converted = 0;
    // The 1-based position last chosen in the export dialog's filter list: .h files are
    // vertical (BLV layout) for 1, .BAS files for 3; anything else is horizontal.
    int export_filter = 0;
    // Shown for a picture that is scaled down to MaxSize; may be empty.
    ImgfileNotice notice;
};

// The extension of the path's file name from its last '.', in upper case (".PNG"); empty
// when the file name has no '.'. A '.' in a directory name does not count.
std::string imgfile_extension(const std::string& path);

// Frees the list and loads the file: .BMP, .BH7, .BLH (with the mirror flag), .BLV, .JPG,
// .TGA, .PNG as a single picture; .GIF as a still or animation when those gave nothing.
int imgfile_load(ImageList& list, const std::string& path, int mirror,
                 const ImgfileReadOptions& options = {}, std::string* error = nullptr);

// The same on file bytes already in memory, the type given by name's extension.
int imgfile_load_bytes(ImageList& list, std::span<const uint8_t> file, const std::string& name,
                       int mirror, const ImgfileReadOptions& options = {},
                       std::string* error = nullptr);

// The bitmap editor's loader: .BMP or .RLE, .PNG, .BLG, .BLV, .BLH, .BH7, .JPG, .TGA, then
// .GIF, read with the editor's threshold and gamma switch. A single picture larger than
// MaxSize gets its border cut (RemoveBorder 1 or 2: a uniform border; 3 or 4: a border of the
// key colour when the list is transparent) and, when still too large, the notice and a scale
// to fit inside MaxSize keeping its proportions (the key kept sharp). Then a single picture of
// more than 1 bit that is not a square of 8 x 8 or 24 x 24 pixels loses its uniform border
// (RemoveBorder 1) or its key-coloured border (RemoveBorder 3, transparent lists).
// Sets editor.picture_converted after a successful load.
int imgfile_load_for_edit(ImageList& list, const std::string& path, int mirror,
                          PixelForgeState& editor, std::string* error = nullptr);

// Writes the list's current picture (slot first + current) by the path's extension: .BMP and
// .RLE (uncompressed), .PNG (the key as transparency when the list is transparent), .BLG
// (with the key), .BLV, .BLH (with the mirror flag), .BH7, .H and .BAS source exports (layout
// by editor.export_filter, document named after the file). Any other extension: 0, nothing
// written.
int imgfile_save(const ImageList& list, const std::string& path, int mirror,
                 const PixelForgeState& editor, std::string* error = nullptr);

// The hardcopy viewer's frame-picture loader: .BMP, .TGA, .PNG, then .GIF.
int imgfile_load_frame(ImageList& list, const std::string& path,
                       const ImgfileReadOptions& options = {}, std::string* error = nullptr);
