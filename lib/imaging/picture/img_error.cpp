/*
 * Turns result codes into text for callers to show and for streams. One switch supplies the fixed
 * phrase of a code; the status message adds its detail to that phrase, and the stream operators
 * build on these two.
 */
#include "imaging/picture/img_error.h"

#include <ostream>

const char* img_error_message(ImgError error)
{
    // There is no default label, so a compiler can warn when a new enumerator has no text. A value
    // outside the enumeration falls through to the last return.
    switch (error) {
    case ImgError::NONE: return "no error";
    case ImgError::READ: return "cannot read the file";
    case ImgError::WRITE: return "cannot write the file";
    case ImgError::FILE_TYPE: return "unknown picture file type";
    case ImgError::NOT_FORMAT: return "not a file of this picture type";
    case ImgError::HEADER: return "the header holds values the format does not allow";
    case ImgError::UNSUPPORTED: return "a form of the format that is not supported";
    case ImgError::TRUNCATED: return "the file ends before the picture is complete";
    case ImgError::CORRUPT: return "the picture data are damaged";
    case ImgError::TOO_LARGE: return "the picture is larger than allowed";
    case ImgError::TOO_MANY: return "more pictures than are taken";
    case ImgError::NO_MEMORY: return "out of memory";
    case ImgError::NO_PICTURE: return "no picture";
    case ImgError::WRONG_PICTURE: return "the picture does not suit the operation";
    case ImgError::NO_KEY_COLOUR: return "no colour is left for the key colour";
    case ImgError::NO_FONT: return "the font cannot be found or opened";
    case ImgError::BAD_CODE: return "a character code above 255";
    }
    return "unknown error";
}

std::string ImgStatus::message() const
{
    // FILE_TYPE with the detail "xyz" gives "unknown picture file type: xyz"; a successful status
    // gives "no error".
    std::string text = img_error_message(error);
    if (!detail.empty())
        text += ": " + detail;
    return text;
}

std::ostream& operator<<(std::ostream& out, ImgError error)
{
    // The number is the enumerator's position: NO_MEMORY prints as "ImgError(11, out of memory)".
    return out << "ImgError(" << int(error) << ", " << img_error_message(error) << ")";
}

std::ostream& operator<<(std::ostream& out, const ImgStatus& status)
{
    return out << status.message();
}
