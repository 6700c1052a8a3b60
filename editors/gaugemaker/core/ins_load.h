// Loading an instrument file into the model, and the two picture slots' import and clearing.
#pragma once

#include <array>
#include <string>

#include "instrument/ins_error.h"
#include "ins_model.h"

// Imports a picture file into a slot: the file is read (any picture format the library
// reads), its first picture becomes the slot's 24-bit picture with its length, the slot's name
// the file-name part of the path, and the file's transparent colour (if it declared one) the
// slot's key. A frame picture with a transparent colour makes that colour the instrument's
// transparent colour, in use. An empty path only clears. False when the file cannot be read or
// its picture cannot be taken: the slot keeps its picture, name, length and key, and why names
// the reason.
bool ins_picture_import(InstrumentModel& m, int slot, const std::string& path,
                        std::string* why = nullptr);

// Empties a slot: no name, no picture.
void ins_picture_clear(InstrumentModel& m, int slot);

// Where a picture path stored by the older layout leads: '\' read as '/', a relative path
// taken from the instrument file's folder. Empty with why set when it cannot lead anywhere
// (a drive letter).
std::string ins_old_picture_path(const std::string& stored, const std::string& instrument_path,
                                 std::string* why = nullptr);

struct InsLoadResult {
    InsError error = InsError::NONE;  // not NONE: the file was not read, the model unchanged
    InsBlockKind kind = InsBlockKind::OTHER;
    // The older layout: the files its pictures were imported from (background, frame), as
    // found; empty when it named none.
    std::array<std::string, INS_PICTURES> imported{};
    // ... and why an import failed (empty when it worked).
    std::array<std::string, INS_PICTURES> import_errors{};
};

// Reads the instrument file at path into the model's file record and takes its settings
// block: the current layout with its pictures, or the older layout whose pictures are
// imported anew from their paths (background first); any other block leaves the settings as
// they were. The circles' linked flags follow their radii. The model's pictures, frames and
// file record are released first, but only once the file has been read: a file that cannot
// be read leaves the whole model as it was.
InsLoadResult ins_model_load(InstrumentModel& m, const std::string& path);
