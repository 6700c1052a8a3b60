/*
 * Words a ProgLinkFailure in two steps: a fixed phrase for its kind, then a sentence that adds the
 * directory or the system's detail.
 */
#include "proglink/proglink_error.h"

const char* proglink_error_message(ProgLinkError e)
{
    switch (e) {
    case ProgLinkError::NONE: return "no error";
    case ProgLinkError::NO_PATH: return "no path";
    case ProgLinkError::DIR_FAILED: return "cannot be made or looked at";
    case ProgLinkError::SYMLINK: return "is a symbolic link";
    case ProgLinkError::NOT_DIRECTORY: return "is not a directory";
    case ProgLinkError::FOREIGN_OWNER: return "belongs to another user";
    case ProgLinkError::OPEN_TO_OTHERS: return "is open to other users (mode must be 0700)";
    case ProgLinkError::POLLING: return "cannot set up event polling";
    }
    // Reached only by a value outside the enumeration, since the named kinds all return above.
    return "unknown error";
}

std::string proglink_failure_text(const ProgLinkFailure& f)
{
    const std::string words = proglink_error_message(f.code);
    switch (f.code) {
    case ProgLinkError::NONE: return "";
    case ProgLinkError::POLLING: return "link: " + words + ": " + f.detail;
    // Here a detail replaces the fixed words, while for POLLING it follows them.
    default: return "link directory " + f.dir + ": " + (f.detail.empty() ? words : f.detail);
    }
}
