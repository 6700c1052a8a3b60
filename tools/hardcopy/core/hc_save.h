// Saving the composed picture by its name's extension: ".BMP", ".PNG" or ".JPG" (any case).
// A PNG of a keyed frame is transparent outside the frame: the outside gets a colour the
// picture does not use, which is written as the transparent colour.
#pragma once

#include <string>

#include "imaging/hardcopy/hc_compose.h"

enum class HcSaveResult { SAVED, UNKNOWN_EXTENSION, FAILED };

// frame_key: the frame's key colour when the frame is in use and keyed (the frame canvas
// then marks the outside). Pictures of every depth are saved in every format; why receives
// the reason of a failure.
HcSaveResult hc_save(const Composed& c, const std::optional<BgrTriple>& frame_key,
                     const std::string& path, int jpeg_quality, std::string* why = nullptr);
