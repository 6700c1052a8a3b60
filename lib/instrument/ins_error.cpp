/*
 * Maps a failure value of the instrument core to a fixed English message. The strings are
 * literals, so a caller may keep the pointer and must not free it; a value matching no case gets
 * the fallback text after the switch.
 */
#include "ins_error.h"

const char* ins_error_message(InsError e)
{
    switch (e) {
    case InsError::NONE: return "no error";
    case InsError::OPEN: return "the file cannot be read";
    case InsError::SHORT: return "the file ends inside its image block";
    case InsError::IMAGE_CRC: return "the image block's CRC is wrong";
    case InsError::LENGTHS: return "the settings block's length does not match the file";
    case InsError::SETTINGS_CRC: return "the settings block's CRC is wrong";
    case InsError::NO_SETTINGS: return "the file holds no instrument settings";
    case InsError::RENDER: return "the instrument is too large to draw";
    case InsError::ENCODE: return "the frames cannot be encoded";
    case InsError::WRITE: return "the file cannot be written";
    }
    return "unknown error";
}
