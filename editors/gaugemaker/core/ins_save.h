// Saving an instrument: every frame rendered, the frames turned into the module's image block
// (16 bits per pixel, frames 1..N cut to their changes against frame 0, run-length coded),
// the block's instrument fields filled, and the file written with the settings record and
// the two pictures behind it.
#pragma once

#include <functional>
#include <string>

#include "instrument/ins_error.h"
#include "ins_model.h"

// Told the progress: a text ("Calculate Image %d/%d", "Save File: %s"), the position and the
// largest position (N + 1).
using InsSaveProgress = std::function<void(const std::string& text, int position, int maximum)>;

// Empties the frames and renders frames 0..N, telling the progress of frames 1..N.
InsError ins_render_all(InstrumentModel& m, const InsSaveProgress& progress);

// The image block of the rendered frames (converted in place to 16 bits and cut to their
// changes), with the rotation point, both angles and both lengths in its instrument fields.
// Fills m.file.image_block.
InsError ins_build_image_block(InstrumentModel& m);

// The settings block: the record (negative circle radii stored as 0, slot lengths those of
// the pictures held) and the pictures' bytes. Normalises the model's record the same way and
// clears the circles' linked flags.
void ins_build_settings_block(InstrumentModel& m);

// The whole save to path: image block, settings block, file (replaced through a temporary
// file, so a failure keeps the old one). why (when given) names the reason of a failed
// write. The frames are emptied afterwards (they were converted for the module).
InsError ins_save(InstrumentModel& m, const std::string& path, const InsSaveProgress& progress,
                  std::string* why = nullptr);
