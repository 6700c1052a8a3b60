// Why the program link could not be opened, and the words for it.
//
// link_dir_prepare, link_open and link_global report a ProgLinkFailure: the kind, the link
// directory it concerns and the system's words where they matter. The caller words it with
// proglink_failure_text ("link directory /run/user/1000/dmsuite: belongs to another user").
#pragma once

#include <string>

enum class ProgLinkError {
    NONE,
    NO_PATH,         // the directory has no name
    DIR_FAILED,      // the directory cannot be made or looked at (detail: the system's words)
    SYMLINK,         // it is a symbolic link
    NOT_DIRECTORY,   // it is not a directory
    FOREIGN_OWNER,   // it belongs to another user
    OPEN_TO_OTHERS,  // others may enter it (the mode must be 0700)
    POLLING,         // the event polling cannot be set up (detail: the system's words)
};

// The plain words of a kind ("is a symbolic link", "cannot set up event polling").
const char* proglink_error_message(ProgLinkError e);

struct ProgLinkFailure {
    ProgLinkError code = ProgLinkError::NONE;
    std::string dir;     // the link directory
    std::string detail;  // the system's words ("" when none)
};

// "link directory <dir>: <detail or words>", "link: cannot set up event polling: <detail>";
// "" for NONE.
std::string proglink_failure_text(const ProgLinkFailure& f);
