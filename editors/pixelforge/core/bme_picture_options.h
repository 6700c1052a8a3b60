// PixelForge's picture options: the notice it shows for a picture that is scaled down, and
// the option records of the picture library's loader and saver made from its settings.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "pixelforge/core/bme_settings.h"
#include "imaging/formats/imgfile.h"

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
// files are vertical for 1, .bas files for 3, anything else horizontal; .G16 files take the
// run-length mode DoRLE.
ImgfileSaveOptions pixelforge_save_options(const PixelForgeSettings& settings, int export_filter);
