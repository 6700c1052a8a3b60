// The one failure type of the instrument core, with its message.
#pragma once

enum class InsError {
    NONE,
    OPEN,          // the file cannot be opened or read (or is too large to be one)
    SHORT,         // the file ends inside its image block
    IMAGE_CRC,     // the image block's check sum is wrong
    LENGTHS,       // the settings block's length does not fit the file
    SETTINGS_CRC,  // the settings block's check sum is wrong
    NO_SETTINGS,   // the file holds the image block alone
    RENDER,        // the gauge cannot be drawn (no room for its drawing surfaces)
    ENCODE,        // the frames cannot be turned into an image block
    WRITE,         // the file cannot be written
};

const char* ins_error_message(InsError e);
