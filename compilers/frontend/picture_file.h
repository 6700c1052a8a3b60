// Reading a picture file named in a source, whole, through the compile's host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/compile_context.h"
#include "imaging/picture/img_error.h"

// Reads the file at path (a full path) into data. "Cannot Open Picturefile <%s> !" when it
// cannot be read, "Picturefile is to big !" when it has limit bytes or more. False after a
// reported error.
bool picture_file_read(CompileContext& ctx, const std::string& path, size_t limit,
                       std::vector<uint8_t>& data);

// A message of the compiler's own for a picture the picture library refused, with the
// library's reason put in before the message's closing '!': "Picturefilelength is false (the
// file ends before the picture is complete)!".
std::string picture_refusal(const std::string& message, const ImgStatus& why);

// A PICTURE line up to its first file (a model chosen before it): the number (the first of a byte
// list; none: "No Picturenumber !"), a free picture slot for it ("Button/Picturenumber %d already
// exists !"), the file name (completed) and the import line. False after an error.
bool picture_line_start(CompileContext& ctx, int& number, std::string& path);
