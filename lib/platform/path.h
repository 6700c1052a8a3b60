// Paths: where the running program lies, where settings live, and file names written the
// Windows way (backslashes, any letter case) as macro sources and settings files hold them.
//
// Splitting helpers (path_dir_part, path_file_part, path_extension) take both '/' and '\' as
// separators. Functions that touch the file system expect Linux names; path_from_windows
// turns a Windows-style name into one (or says why it cannot).
#pragma once

#include <string>
#include <string_view>

#include "platform/platform_error.h"

// The outcome of a path operation that can fail: the path, or why not (platform_failure_text
// words it). On failure `path` still holds the best guess (useful for messages).
struct PathResult {
    std::string path;
    PlatformFailure failure;  // code NONE on success
    bool ok() const { return failure.code == PlatformError::NONE; }
};

// ASCII letters compared without regard to case; other bytes compared exactly.
bool path_iequal(std::string_view a, std::string_view b);

// Directory of the running executable (from /proc/self/exe), without a trailing '/'.
std::string path_program_dir();

// The user's home folder: $HOME where it is an absolute path, else the home folder the system's
// user database gives the user; "" where neither names one.
std::string path_home_dir();

// Why path_home_dir() names no folder: what HOME is (not set, or not an absolute path) and that
// the user database names none for the user ("HOME is not set and the user database names no
// home folder for user 1001").
std::string path_home_missing();

// Per-user settings directory: $XDG_CONFIG_HOME/dmsuite (an absolute path), else
// .config/dmsuite in path_home_dir(); "" where there is no home folder.
std::string path_config_dir();

// Per-user state directory (what a program keeps between runs that is no setting):
// $XDG_STATE_HOME/dmsuite (an absolute path), else .local/state/dmsuite in path_home_dir(); ""
// where there is no home folder.
std::string path_state_dir();

// Where the settings file `name` is read and written, and what the program tells its user
// about that place.
struct SettingsPlace {
    std::string path;
    // One line naming the file beside the program when it could not be used or copied and
    // why ("" when all went as usual): the program shows it.
    std::string note;
};

// The settings file `name` lies in the program directory program_dir (empty:
// path_program_dir()) when that directory (and the file, if it exists) can be written;
// otherwise in path_config_dir(), which is created when missing and, on first use, receives a
// copy of the file that lies in the program directory so that its values are not lost.
// Nothing here ever waits: a file beside the program that is no regular file (nor a link to
// one) is never opened; it is not used, not copied, and named in the note. Neither is one
// larger than a settings file can be (INI_MAX_BYTES) copied: the user's copy starts empty.
// Where there is no home folder either, the file beside the program is the place (read, and
// written where it can be), or none ("") where no regular file stands there; the note says so.
SettingsPlace path_settings_file(const std::string& name, const std::string& program_dir = "");

// Tells the user the place's note, when it has one, on standard error as one line after the
// program's name ("Hardcopy: ...").
void path_settings_say(const SettingsPlace& place, std::string_view program);

// True when the text starts with a drive letter and a colon ("C:\...", "c:x").
bool path_has_drive(std::string_view name);

// A Windows-style name as a Linux one: every '\' becomes '/'. A drive-letter name cannot be
// mapped: DRIVE_LETTER with the name.
PathResult path_from_windows(std::string_view name);

bool path_is_absolute(std::string_view name);

// dir + '/' + name, without doubling the '/'; an absolute name is returned unchanged and an
// empty dir gives the name.
std::string path_join(std::string_view dir, std::string_view name);

// The path up to and including its last separator; empty when there is none.
std::string path_dir_part(std::string_view path);

// The part after the last separator; the whole path when there is none.
std::string path_file_part(std::string_view path);

// The file part's extension from its last '.', dot included ("" when there is none).
std::string path_extension(std::string_view path);

// The path with its file part's extension replaced by ext (given with its dot, or empty to
// remove it); a name without an extension gets ext appended.
std::string path_change_extension(std::string_view path, std::string_view ext);

// The full path of name against base_dir (for a relative name), with '\' read as '/', "."
// parts dropped, ".." parts walking up (never above the root) and doubled separators merged.
// A relative base is taken against the current directory.
std::string path_full(std::string_view name, std::string_view base_dir);

// Finds an existing file or directory: every component that does not exist in its exact
// case is looked up without regard to case (the first match in name order wins). Failures
// (EMPTY_NAME, NO_DIRECTORY, NO_FILE, NOT_DIRECTORY) name the missing directory or file.
PathResult path_find_case(std::string_view path);

// Like path_find_case for a file about to be written: the directory must exist (found
// without regard to case); the file part keeps its spelling unless a file of that name in
// another case exists, which is then the one taken.
PathResult path_find_output(std::string_view path);

// A name from a source or settings file, made usable: path_from_windows, path_full against
// base_dir, then path_find_case.
PathResult path_resolve(std::string_view name, std::string_view base_dir);
