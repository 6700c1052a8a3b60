/*
 * Works out where the program, its settings and its per-user folders lie, and turns names written
 * the Windows way into Linux paths that exist on disk. Names pass through path_resolve:
 * backslashes are turned, the name is made absolute as plain text, and find_case then walks it
 * from the root, correcting letter case against real directory listings. Settings go through
 * path_settings_file, which tries the program's folder first and falls back to the per-user
 * folder, copying an existing file there once. Expected failures come back as a PathResult or a
 * note, not as exceptions. The program's folder is looked up once and kept for the life of the
 * process.
 */
#include "platform/path.h"

#include "platform/ascii.h"
#include "platform/file_io.h"
#include "platform/ini.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool is_sep(char c)
{
    return c == '/' || c == '\\';
}

size_t last_sep(std::string_view p)
{
    // Counts down with i one past the byte looked at, so the unsigned index stops at 0 instead of
    // wrapping; an empty path falls straight through to npos.
    for (size_t i = p.size(); i > 0; --i)
        if (is_sep(p[i - 1]))
            return i - 1;
    return std::string_view::npos;
}

bool exists(const std::string& p)
{
    struct stat st {};
    // stat follows links, so a link whose target is gone counts as not existing.
    return ::stat(p.c_str(), &st) == 0;
}

bool is_dir(const std::string& p)
{
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Writability by trying it: access() says yes to root even on directories that refuse.
bool dir_writable(const std::string& dir)
{
    if (!is_dir(dir))
        return false;
    // mkstemp overwrites the XXXXXX in place with the name it chose, which is why the buffer must
    // be writable and why the unlink below removes the right file.
    std::string probe = path_join(dir, ".dms-probe-XXXXXX");
    int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// What stands at a path: nothing, a regular file (or a link to one), or something else.
enum class Entry { NONE, REGULAR, OTHER };

// Follows links, so a link to a regular file is REGULAR. *kind is written for OTHER alone; its
// words are made to fit after "is" in the notes of path_settings_file.
Entry entry_at(const std::string& p, std::string* kind = nullptr)
{
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0)
        return Entry::NONE;  // a dangling link too: writing creates its target
    if (S_ISREG(st.st_mode))
        return Entry::REGULAR;
    if (kind)
        *kind = S_ISDIR(st.st_mode)                          ? "a folder"
                : S_ISFIFO(st.st_mode)                       ? "a named pipe"
                : S_ISSOCK(st.st_mode)                       ? "a socket"
                : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                             : "no regular file";
    return Entry::OTHER;
}

// Writability by trying it, on a regular file only: opening anything else for writing can
// wait (a named pipe until a reader comes). O_NONBLOCK keeps a file that became a pipe
// since it was looked at from blocking the open.
bool file_writable(const std::string& file)
{
    // Opened without O_CREAT or O_TRUNC, so the trial neither makes a missing file nor changes the
    // contents of an existing one.
    int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // Asks the open descriptor rather than the name, so the answer is about the very thing that
    // was opened, even if the name has been replaced since.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}

// Makes dir and its missing parents, from the top down: "/home/u/.config" tries "/home",
// "/home/u", then the whole. Reports nothing; a caller notices a failure when it writes there.
void make_dirs(const std::string& dir)
{
    // Starts at 1 so that the leading '/' is not taken for the end of an empty first part. i
    // reaches dir.size() so that the last part is made without needing a trailing '/'.
    for (size_t i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') {
            std::string part = dir.substr(0, i);
            // EEXIST is the usual answer for the upper folders and must not stop the walk; after
            // another error the deeper folders could not be made either.
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
                return;
        }
    }
}

// Copies a settings file to a new place, read whole within the size a settings file can have
// and written through a temporary file. "" when copied, else why not.
std::string copy_settings(const std::string& from, const std::string& to)
{
    std::vector<uint8_t> bytes;
    PlatformError read_error = PlatformError::NONE;
    if (!file_read_all(from, bytes, INI_MAX_BYTES, &read_error)) {
        // Worded here so that the note can name the limit: 16 << 20 bytes shifted back by 20 gives
        // "16 MB".
        if (read_error == PlatformError::TOO_LARGE)
            return "larger than a settings file can be (" + std::to_string(INI_MAX_BYTES >> 20) +
                   " MB)";
        return platform_error_message(read_error);
    }
    PlatformFailure why;
    if (!file_write_replace(to, bytes, &why))
        return platform_failure_text(why);
    return {};
}

std::vector<std::string> split_components(std::string_view p)
{
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < p.size()) {
        while (i < p.size() && is_sep(p[i]))
            ++i;
        size_t start = i;
        while (i < p.size() && !is_sep(p[i]))
            ++i;
        // False after trailing separators, where no name follows: "a//b\c/" gives a, b and c, with
        // no empty part. A path of separators alone gives an empty list.
        if (i > start)
            parts.emplace_back(p.substr(start, i - start));
    }
    return parts;
}

// The entry of dir whose name equals name without regard to case; the first in name order
// when several do. Empty when there is none.
std::string match_in_dir(const std::string& dir, const std::string& name)
{
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return {};
    std::string best;
    while (dirent* e = ::readdir(d)) {
        std::string_view n = e->d_name;
        if (n == "." || n == "..")
            continue;
        // readdir returns names in no fixed order, so the smallest by byte value is kept to make
        // the choice repeatable: with "Foo" and "FOO" present, "foo" finds "FOO".
        if (path_iequal(n, name) && (best.empty() || n < best))
            best = std::string(n);
    }
    ::closedir(d);
    return best;
}

// Walks the path part by part, with cur holding the part already found in its true spelling. For
// "/Data/X.lmi" where the disk has "/data/x.lmi", "/Data" fails, the listing of "/" gives "data",
// and the search goes on in "/data". for_output matters in one case: a missing last part is then a
// success.
PathResult find_case(std::string_view path, bool for_output)
{
    PathResult r;
    if (path.empty()) {
        r.failure = {PlatformError::EMPTY_NAME};
        return r;
    }
    std::vector<std::string> parts = split_components(path);
    std::string cur = path_is_absolute(path) ? "/" : "";
    if (parts.empty()) {
        r.path = cur;
        return r;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& comp = parts[i];
        bool last = i + 1 == parts.size();
        std::string exact = cur.empty() ? comp : path_join(cur, comp);
        std::string next;
        // The exact spelling wins over other cases, and spares reading the directory. "." and ".."
        // are passed on as they are, since match_in_dir skips them.
        if (comp == "." || comp == ".." || exists(exact)) {
            next = exact;
        } else {
            std::string m = match_in_dir(cur, comp);
            if (!m.empty())
                next = cur.empty() ? m : path_join(cur, m);
        }
        if (next.empty()) {
            // Keep the rest of the name as written, for the caller's message.
            std::string rest = exact;
            for (size_t j = i + 1; j < parts.size(); ++j)
                rest = path_join(rest, parts[j]);
            // The path keeps the corrected spelling of what was found and the given spelling of
            // the rest. For output this is the name to create, returned without a failure when
            // just the last part is missing.
            r.path = rest;
            if (!last)
                r.failure = {PlatformError::NO_DIRECTORY, exact};
            else if (!for_output)
                r.failure = {PlatformError::NO_FILE, exact};
            return r;
        }
        // Checked here so that a file in the middle of a path is reported as NOT_DIRECTORY with
        // its own name, not as a missing entry below it.
        if (!last && !is_dir(next)) {
            r.path = next;
            r.failure = {PlatformError::NOT_DIRECTORY, next};
            return r;
        }
        cur = std::move(next);
    }
    r.path = cur;
    return r;
}

}  // namespace

bool path_iequal(std::string_view a, std::string_view b)
{
    return ascii_iequal(a, b);
}

std::string path_program_dir()
{
    // The lambda runs on the first call and the result is kept, so later calls make no system
    // call.
    static const std::string dir = [] {
        std::string buf(PATH_MAX, '\0');
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
        if (n <= 0)
            return std::string(".");
        // readlink writes no terminating NUL and returns the length, so the buffer is cut to it
        // before the search for '/'.
        buf.resize(size_t(n));
        size_t s = buf.rfind('/');
        if (s == std::string::npos)
            return std::string(".");
        // A program directly in the root has its '/' at 0; cutting there would give "" instead of
        // "/".
        return s == 0 ? std::string("/") : buf.substr(0, s);
    }();
    return dir;
}

std::string path_home_dir()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    // The user's entry in the system's user database (a service started without HOME).
    const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(hint > 0 ? size_t(hint) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // ERANGE means the buffer was too small for the entry, so it is doubled and the call repeated.
    // From 16384 bytes this goes up to 1 MB, where it gives up and found stays null.
    while (::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found) == ERANGE &&
           buf.size() < (size_t(1) << 20))
        buf.resize(buf.size() * 2);
    // pw_dir points into buf, so the text must be copied into the returned string before buf goes
    // away.
    if (found && found->pw_dir && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

// Meant to be called after path_home_dir() has returned "": it does not look again, and takes a
// HOME that is set and not empty to be a relative one.
std::string path_home_missing()
{
    const char* home = std::getenv("HOME");
    const std::string what = !home ? std::string("HOME is not set")
                             : home[0] == 0
                                 ? std::string("HOME is empty")
                                 : "HOME (" + std::string(home) + ") is not an absolute path";
    return what + " and the user database names no home folder for user " +
           std::to_string(::getuid());
}

// The suite's folder in the base folder the variable names (an absolute path), else in `under`
// of the home folder; "" where there is no home folder.
static std::string path_base_dir(const char* variable, const char* under)
{
    // A relative value is treated as if the variable were not set, since it would name a different
    // folder for each current directory.
    const char* xdg = std::getenv(variable);
    if (xdg && xdg[0] == '/')
        return path_join(xdg, "dmsuite");
    const std::string home = path_home_dir();
    if (home.empty())
        return {};
    return path_join(home, path_join(under, "dmsuite"));
}

std::string path_config_dir()
{
    return path_base_dir("XDG_CONFIG_HOME", ".config");
}

std::string path_state_dir()
{
    return path_base_dir("XDG_STATE_HOME", ".local/state");
}

SettingsPlace path_settings_file(const std::string& name, const std::string& program_dir)
{
    std::string dir = program_dir.empty() ? path_program_dir() : program_dir;
    std::string beside = path_join(dir, name);
    std::string kind;
    // Looked up before file_writable so that a pipe or device is recognised without being opened;
    // kind is kept for the notes below.
    const Entry there = entry_at(beside, &kind);
    // The folder must be writable as well as the file, because saving makes a temporary file
    // beside the target and renames it.
    if (dir_writable(dir) &&
        (there == Entry::NONE || (there == Entry::REGULAR && file_writable(beside))))
        return {beside, ""};
    std::string cfg = path_config_dir();
    if (cfg.empty()) {
        // No home folder: the settings have no other place. A regular file beside the program
        // is still read.
        if (there == Entry::OTHER)
            return {"", beside + " is " + kind +
                            ", not a settings file, and no home folder is known to keep the "
                            "settings in: they are not kept"};
        return {beside, beside +
                            " cannot be written and no home folder is known to keep the settings "
                            "in: changes to them are not kept"};
    }
    make_dirs(cfg);
    SettingsPlace place{path_join(cfg, name), ""};
    if (there == Entry::OTHER) {
        // place.path is already the per-user file; the object beside the program is left alone and
        // merely named.
        place.note = beside + " is " + kind + ", not a settings file: the settings are kept in " +
                     place.path;
    } else if (there == Entry::REGULAR && entry_at(place.path) == Entry::NONE) {
        // Reached when the per-user file does not exist yet, so a copy made earlier, with the
        // user's changes, is not overwritten. A failed copy still returns the per-user place, with
        // the reason in the note.
        if (std::string why = copy_settings(beside, place.path); !why.empty())
            place.note =
                beside + " is not copied: " + why + "; the settings start afresh in " + place.path;
    }
    return place;
}

void path_settings_say(const SettingsPlace& place, std::string_view program)
{
    // program is a string_view and need not end in NUL, so its length is passed with %.*s.
    if (!place.note.empty())
        std::fprintf(stderr, "%.*s: %s\n", int(program.size()), program.data(), place.note.c_str());
}

bool path_has_drive(std::string_view name)
{
    return name.size() >= 2 &&
           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) &&
           name[1] == ':';
}

PathResult path_from_windows(std::string_view name)
{
    PathResult r;
    r.path = std::string(name);
    for (char& c : r.path)
        if (c == '\\')
            c = '/';
    // Tested after the slashes are turned, so a failed "C:\a" still carries "C:/a" in path, while
    // the failure holds the name as written.
    if (path_has_drive(name))
        r.failure = {PlatformError::DRIVE_LETTER, std::string(name)};
    return r;
}

bool path_is_absolute(std::string_view name)
{
    return !name.empty() && name[0] == '/';
}

std::string path_join(std::string_view dir, std::string_view name)
{
    if (dir.empty() || path_is_absolute(name))
        return std::string(name);
    std::string out(dir);
    // Keeps a dir of "/" from giving "//name".
    if (out.back() != '/')
        out += '/';
    size_t skip = 0;
    while (skip < name.size() && name[skip] == '/')
        ++skip;
    out.append(name.substr(skip));
    return out;
}

std::string path_dir_part(std::string_view path)
{
    size_t s = last_sep(path);
    // Keeps the separator, so this and path_file_part together give back the path: "a\b.lmi"
    // splits into "a\" and "b.lmi".
    return s == std::string_view::npos ? std::string() : std::string(path.substr(0, s + 1));
}

std::string path_file_part(std::string_view path)
{
    size_t s = last_sep(path);
    return std::string(s == std::string_view::npos ? path : path.substr(s + 1));
}

std::string path_extension(std::string_view path)
{
    size_t s = last_sep(path);
    size_t start = s == std::string_view::npos ? 0 : s + 1;
    size_t dot = path.rfind('.');
    // A dot before the file part belongs to a folder: "a.b/c" has no extension.
    if (dot == std::string_view::npos || dot < start)
        return {};
    return std::string(path.substr(dot));
}

std::string path_change_extension(std::string_view path, std::string_view ext)
{
    // For "dir/prog.asm" 12 - 4 leaves the 8 bytes "dir/prog", to which ext is added.
    size_t keep = path.size() - path_extension(path).size();
    std::string out(path.substr(0, keep));
    out.append(ext);
    return out;
}

// Works on the text alone, so ".." removes the part before it without looking whether that part is
// a link. "..\x.lmi" against "/home/u/a" gives "/home/u/x.lmi".
std::string path_full(std::string_view name, std::string_view base_dir)
{
    std::string joined;
    if (!name.empty() && is_sep(name[0])) {
        joined = std::string(name);
    } else {
        std::string base(base_dir);
        if (base.empty() || !is_sep(base[0])) {
            char cwd[PATH_MAX];
            std::string here = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
            base = base.empty() ? here : here + "/" + base;
        }
        joined = base + "/" + std::string(name);
    }
    std::vector<std::string> out;
    for (std::string& comp : split_components(joined)) {
        if (comp == ".")
            continue;
        if (comp == "..") {
            // At the root there is nothing left to remove, and a further ".." is dropped.
            if (!out.empty())
                out.pop_back();
            continue;
        }
        out.push_back(std::move(comp));
    }
    std::string full;
    for (const std::string& comp : out)
        full += "/" + comp;
    return full.empty() ? "/" : full;
}

PathResult path_find_case(std::string_view path)
{
    return find_case(path, false);
}

PathResult path_find_output(std::string_view path)
{
    return find_case(path, true);
}

PathResult path_resolve(std::string_view name, std::string_view base_dir)
{
    PathResult r = path_from_windows(name);
    if (!r.ok())
        return r;
    // Must come before path_full, which turns an empty name into base_dir itself; the folder would
    // then pass as the file found.
    if (r.path.empty()) {
        r.failure = {PlatformError::EMPTY_NAME};
        return r;
    }
    return path_find_case(path_full(r.path, base_dir));
}
