// Picture files from the PC for the Zolt436-D (menu or drag and drop in the simulator): a
// raw BLH picture or a monochrome BMP becomes the load-picture command ESC 'U' 'L' x y width
// height rows, which the caller feeds to the command interpreter.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Bytes of a picture file read at most.
constexpr size_t PICT_IMPORT_LIMIT = 4200;

enum class PictImportResult {
    Command,     // `command` holds the load-picture command
    Refused,     // `message` says why (shown in the simulator's error box)
    NotPicture,  // the file is no picture: the caller treats it as command data
    Unreadable,  // the file cannot be opened (no message)
};

struct PictImport {
    PictImportResult result = PictImportResult::Unreadable;
    std::vector<uint8_t> command;
    std::string message;
};

// Converts the bytes of a picture file (the first PICT_IMPORT_LIMIT of them) placed at x, y.
PictImport pict_import_bytes(std::span<const uint8_t> file, int x, int y);
// Reads the file at path and converts it.
PictImport pict_import(const std::string& path, int x, int y);
