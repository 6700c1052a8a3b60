// Picture files from the PC (menu or drag and drop in a simulator): a raw BLH picture or a
// monochrome BMP becomes the load-picture command ESC 'U' 'L' x y width height rows, which the
// caller feeds to the command interpreter. Each lineage gives its own limits and may convert
// the result further; the result record and its delivery serve every lineage.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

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

// What a model takes: the bytes of a file read at most and the largest picture (its display).
struct PictImportLimits {
    size_t bytes = 0;
    int width = 0;
    int height = 0;
};

// Converts the bytes of a picture file (the first limits.bytes of them) placed at x, y.
PictImport pict_import_bytes(std::span<const uint8_t> file, int x, int y,
                             const PictImportLimits& limits);
// The device's form: true with the command to feed (the load-picture command, or the file
// itself when it is no picture), false with the message when the picture is refused.
bool pict_import_command(std::span<const uint8_t> file, int x, int y,
                         const PictImportLimits& limits, std::vector<uint8_t>& command,
                         std::string& error);
// The device's form of a conversion's result (as pict_import_command): the command, the file
// itself when it is no picture, or false with the message.
bool pict_import_deliver(PictImport r, std::span<const uint8_t> file, std::vector<uint8_t>& command,
                         std::string& error);
// The refusal of a picture larger than the display of width x height.
std::string pict_import_too_big(int width, int height);

// Reads the file at path, at most its first limits.bytes, and converts it as
// pict_import_bytes does. Unreadable when it cannot be opened or read, or is not a regular
// file (a pipe or a device is never waited for).
PictImport pict_import(const std::string& path, int x, int y, const PictImportLimits& limits);
