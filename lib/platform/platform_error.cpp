/*
 * Puts failures of the platform layer into words in two steps. platform_error_message gives fixed
 * words for a kind, and platform_failure_text builds a sentence from them with the path and detail
 * of the failure. The result has no line end, so callers can set it inside a longer message.
 */
#include "platform/platform_error.h"

const char* platform_error_message(PlatformError e)
{
    // There is no default, so a compiler that checks enum switches can point out a new kind
    // without words. The return after the switch serves values outside the enum.
    switch (e) {
    case PlatformError::NONE: return "no error";
    case PlatformError::OPEN: return "cannot be opened";
    case PlatformError::NOT_REGULAR: return "not a regular file";
    case PlatformError::TOO_LARGE: return "too large";
    case PlatformError::READ: return "cannot be read";
    case PlatformError::WRITE: return "cannot be written";
    case PlatformError::NOT_SAVED: return "not saved";
    case PlatformError::EMPTY_NAME: return "empty file name";
    case PlatformError::DRIVE_LETTER: return "a drive letter cannot be used on Linux";
    case PlatformError::NO_DIRECTORY: return "no such directory";
    case PlatformError::NO_FILE: return "no such file";
    case PlatformError::NOT_DIRECTORY: return "not a directory";
    case PlatformError::NO_PROGRAM: return "no program given";
    case PlatformError::PROGRAM_NOT_FOUND: return "program not found";
    case PlatformError::NOT_EXECUTABLE: return "not an executable program";
    case PlatformError::NO_WORKDIR: return "no such working directory";
    case PlatformError::START: return "cannot start";
    case PlatformError::NO_TERMINAL: return "no terminal emulator found";
    case PlatformError::MISSING: return "no such device";
    case PlatformError::PERMISSION: return "no permission to open the device";
    case PlatformError::BUSY: return "the device is in use by another program";
    case PlatformError::NOT_A_TTY: return "not a serial device";
    case PlatformError::SETUP: return "the device refused the settings";
    case PlatformError::IO: return "reading or writing the device failed";
    case PlatformError::REMOVED: return "the device has gone";
    }
    return "unknown error";
}

std::string platform_failure_text(const PlatformFailure& f)
{
    const std::string words = platform_error_message(f.code);
    // Refers to one of two strings that both outlive the function body, so nothing is copied.
    const std::string& reason = f.detail.empty() ? words : f.detail;
    // Carries its own leading blank, so a sentence without a path has no gap: "cannot write: too
    // large".
    const std::string at = f.path.empty() ? "" : " " + f.path;
    switch (f.code) {
    case PlatformError::NONE: return "";
    case PlatformError::OPEN:
    case PlatformError::NOT_REGULAR:
    case PlatformError::TOO_LARGE:
    // Without a path the reason stands alone; with path "a.ini" and no detail the text is "cannot
    // read a.ini: cannot be read".
    case PlatformError::READ: return f.path.empty() ? reason : "cannot read" + at + ": " + reason;
    case PlatformError::WRITE: return "cannot write" + at + ": " + reason;
    case PlatformError::NOT_SAVED:
        return "not saved: " + (f.path.empty() ? "" : f.path + " ") + f.detail;
    case PlatformError::PROGRAM_NOT_FOUND:
        return words + ": " + f.path + (f.detail.empty() ? "" : " " + f.detail);
    case PlatformError::START: return words + at + ": " + f.detail;
    case PlatformError::NO_TERMINAL:
        return "No terminal emulator found to show " + f.path +
               " in: install one (xterm, for example) or name one in DMS_TERMINAL "
               "(DMS_TERMINAL=\"xterm -e\")";
    // The detail is left out for these kinds: NO_FILE with "a/b.lmi" gives "no such file: a/b.lmi"
    // whatever the detail holds.
    default: return f.path.empty() ? words : words + ": " + f.path;
    }
}
