// PixelForge's picture options: section [PixelForge] of its settings file (read at start,
// written back at exit; there is no dialog for them), the notice it shows for a picture that
// is scaled down, and the option records of the picture library's loader and saver made
// from them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "imaging/imgfile.h"

struct IniFile;

struct PixelForgeSettings {
    int32_t max_width = 800;  // MaxSize "800,800": the largest single picture the editor keeps
    int32_t max_height = 800;
    int do_rle = 2;             // DoRLE: run-length mode of the .G16 writer
    int do_gamma = 0;           // DoGamma
    int alpha_threshold = 128;  // AlphaThreshold
    int remove_border = 4;      // RemoveBorder 0..4 (imgfile_load_for_edit)
};

// The options from section [PixelForge], each missing or unusable value (a MaxSize that is not
// two numbers of 1 or more) at its default.
PixelForgeSettings pixelforge_settings_read(const IniFile& ini);

// Writes the options back into section [PixelForge] (MaxSize as "width,height").
void pixelforge_settings_write(IniFile& ini, const PixelForgeSettings& settings);

// The message box shown before a picture larger than MaxSize is scaled down.
constexpr const char* PIXELFORGE_TOO_BIG_CAPTION = "Information";
constexpr const char* PIXELFORGE_TOO_BIG_TEXT =
    "Image is too big for PixelForge\nimage will be resized!";

// Shows a message (caption, text) in the editor's own way.
using PixelForgeNotice = std::function<void(const std::string& caption, const std::string& text)>;

// The loader's options: MaxSize, RemoveBorder, DoGamma and AlphaThreshold; notice (may be
// empty) receives the size message.
ImgfileEditOptions pixelforge_load_options(const PixelForgeSettings& settings,
                                           PixelForgeNotice notice);

// The saver's options for the export filter last chosen (the 1-based position in the export
// dialog's list "C Header File vertical BLV (*.h)", "C Header File horizontal BLH (*.h)",
// "Basic Header File vertical BLV (*.bas)", "Basic Header File horizontal BLH (*.bas)"): .h
// files are vertical for 1, .bas files for 3, anything else horizontal.
ImgfileSaveOptions pixelforge_save_options(const PixelForgeSettings& settings, int export_filter);
