// The picture library's results: every operation that can fail answers an ImgStatus, which
// tests true on success and otherwise carries one ImgError and, where it helps, a detail (the
// JPEG library's own words, the extension that was not known, the face that was not found).
// Nothing in the library prints; callers show message().
#pragma once

#include <iosfwd>
#include <string>

enum class ImgError {
    NONE,
    READ,           // the file cannot be opened or read
    WRITE,          // the file cannot be written
    FILE_TYPE,      // the name's extension is not a type the loader or saver knows
    NOT_FORMAT,     // the bytes are not of the expected format (signature, leading bytes)
    HEADER,         // the header holds values the format does not allow
    UNSUPPORTED,    // a form of the format the reader does not take
    TRUNCATED,      // the data end before the picture is complete
    CORRUPT,        // damaged data: a bad checksum, broken compressed data, a bad offset
    TOO_LARGE,      // the picture passes the size limit
    TOO_MANY,       // more pictures than the caller takes
    NO_MEMORY,      // memory ran out
    NO_PICTURE,     // there is no picture to work on, or the file holds none
    WRONG_PICTURE,  // the picture's depth, size or table does not suit the operation
    NO_KEY_COLOUR,  // every colour is in use: none is left for a key colour
    NO_FONT,        // the font cannot be found or opened
    BAD_CODE,       // a character code or slot outside 0..255
};

// A short text for the error ("out of memory", "the file ends before the picture is
// complete").
const char* img_error_message(ImgError error);

struct [[nodiscard]] ImgStatus {
    ImgError error = ImgError::NONE;
    std::string detail;  // may be empty

    ImgStatus() = default;
    ImgStatus(ImgError e, std::string d = {}) : error(e), detail(std::move(d)) {}

    explicit operator bool() const { return error == ImgError::NONE; }

    // The error's text, followed by ": " and the detail when there is one.
    std::string message() const;
};

// For test failures: the error's name and text.
std::ostream& operator<<(std::ostream& out, ImgError error);
std::ostream& operator<<(std::ostream& out, const ImgStatus& status);
