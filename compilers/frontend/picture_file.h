// Reading a picture file named in a source, whole, through the compile's host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/compile_context.h"

// Reads the file at path (a full path) into data. "Cannot Open Picturefile <%s> !" when it
// cannot be read, "Picturefile is to big !" when it has limit bytes or more. False after a
// reported error.
bool picture_file_read(CompileContext& ctx, const std::string& path, size_t limit,
                       std::vector<uint8_t>& data);

// A PICTURE line up to its first file (a model chosen before it): the number (the first of a byte
// list; none: "No Picturenumber !"), a free picture slot for it ("Button/Picturenumber %d already
// exists !"), the file name (completed) and the import line. False after an error.
bool picture_line_start(CompileContext& ctx, int& number, std::string& path);
