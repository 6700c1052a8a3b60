// The files of a line's note: their paths, and every read and write of them.
#include "line_note_files_internal.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_io.h"
#include "platform/path.h"
#include "seriallink/port_discovery.h"

namespace {

// The most a note file may hold that is read at all.
constexpr uint64_t NOTE_READ_LIMIT = 4096;

// The notes' folder; "" where there is none (no home folder).
std::string notes_dir(const PortSystem& sys)
{
    if (!sys.notes_dir.empty())
        return sys.notes_dir;
    const std::string state = path_state_dir();
    return state.empty() ? std::string() : path_join(state, "lines");
}

// Where earlier versions kept the notes: "lines" beside the port table; "" where no note of an
// earlier version is looked for (a folder of notes given, or that same folder, or no port table).
std::string earlier_dir(const PortSystem& sys, const std::string& dir)
{
    const std::string table = port_table_path(sys);
    if (!sys.notes_dir.empty() || table.empty())
        return {};
    const std::string earlier = path_join(path_dir_part(table), "lines");
    return earlier == dir ? std::string() : earlier;
}

// A port's name in the notes: its number (the port table keeps it across re-plugging), or a
// pseudo-terminal's device, however it is reached (by its own name, or through a link that
// may lead to another one later): its line lives as long as it does, and two such lines
// under one port number are two lines.
std::string port_key(const PortConfig& pc)
{
    if (pc.opened.pty)
        return "pty" + std::to_string(pc.opened.rdev);
    return pc.port == PORT_PROGRAMMER ? std::string("programmer") : "COM" + std::to_string(pc.port);
}

// Whether errno, from a call on a note's path, says that nothing can stand there: nothing does,
// a file stands in the place of a folder of the path, or the path is longer than the system
// takes.
bool nothing_there(int error)
{
    return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG;
}

// The bytes of the regular file at path, at most limit of them, read without following a link or
// waiting on a pipe (seen: what stands there, when asked); false with why when what stands there
// is no such file, "" when nothing does.
bool read_regular(const std::string& path, uint64_t limit, std::vector<uint8_t>& out,
                  std::string& why, struct stat* seen)
{
    why.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (!nothing_there(errno))
            why = errno == ELOOP ? std::string("it is a symbolic link") : std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && seen)
        *seen = st;
    if (!ok)
        why = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        why = "it is not a regular file";
    else if (uint64_t(st.st_size) > limit)
        why = "it is too large";
    if (why.empty()) {
        out.resize(size_t(limit) + 1);
        const ssize_t n = ::pread(fd, out.data(), out.size(), 0);
        if (n < 0)
            why = std::strerror(errno);
        else if (uint64_t(n) > limit)
            why = "it is too large";
        else
            out.resize(size_t(n));
    }
    ::close(fd);
    return why.empty();
}

std::string without_slash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Makes the folder dir and those above it that are missing (new ones for their user alone).
// "" once it stands; else the deepest path of it that stands and why the folder after it could
// not be made.
std::string make_folder(const std::string& dir)
{
    std::vector<std::string> missing;
    std::string at = without_slash(dir);
    struct stat st {};
    while (::stat(at.c_str(), &st) != 0) {
        missing.push_back(at);
        const size_t slash = at.rfind('/');
        if (slash == std::string::npos) {
            at = ".";
        } else {
            at = slash == 0 ? std::string("/") : at.substr(0, slash);
        }
        if (missing.back() == at)
            return at + ": " + std::strerror(ENOENT);
    }
    if (!S_ISDIR(st.st_mode))
        return at + ": " + std::strerror(ENOTDIR);
    for (auto m = missing.rbegin(); m != missing.rend(); ++m) {
        if (::mkdir(m->c_str(), 0700) != 0 && errno != EEXIST) {
            const int error = errno;
            return at + ": " + std::strerror(error);
        }
        at = *m;
    }
    return {};
}

// Writes text over the note file at path where it stands, as LineNoteFiles::overwrite.
int overwrite_at(const std::string& path, std::string& text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    bool ok =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= NOTE_READ_LIMIT;
    if (ok) {
        text.resize(std::max(text.size(), size_t(st.st_size)), ' ');
        ok = ::pwrite(fd, text.data(), text.size(), 0) == ssize_t(text.size()) &&
             ::fdatasync(fd) == 0;
    }
    if (ok)
        return fd;
    ::close(fd);
    return -1;
}

}  // namespace

LineNoteFiles::LineNoteFiles(const PortConfig& pc)
{
    const std::string dir = notes_dir(pc.ports);
    *this = LineNoteFiles(dir, earlier_dir(pc.ports, dir), port_key(pc));
}

LineNoteFiles::LineNoteFiles(const std::string& dir, const std::string& earlier_dir,
                             const std::string& key)
{
    if (dir.empty()) {
        no_folder_ = "no folder for them: " + path_home_missing();
    } else {
        note_ = path_join(dir, key + ".note");
        mark_ = path_join(dir, key + ".earlier");
    }
    if (!earlier_dir.empty())
        earlier_ = path_join(earlier_dir, key + ".note");
}

bool LineNoteFiles::read(const std::string& path, std::vector<uint8_t>& out, std::string& why,
                         struct stat* seen)
{
    return read_regular(path, NOTE_READ_LIMIT, out, why, seen);
}

int LineNoteFiles::write_at(const std::string& path, std::string& text, std::string& why) const
{
    if (path.empty()) {
        why = no_folder_;
        return -1;
    }
    // A path longer than the system takes: no folder of it is made.
    if (path.size() >= PATH_MAX) {
        why = without_slash(path_dir_part(path)) + ": " + std::strerror(ENAMETOOLONG);
        return -1;
    }
    why = make_folder(path_dir_part(path));
    if (!why.empty())
        return -1;
    PlatformFailure failure;
    int fd = file_write_replace_here_open(
        path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, &failure);
    if (fd < 0)
        fd = overwrite_at(path, text);
    if (fd < 0) {
        // The folder's reason, or the folder that stands in the note's place.
        struct stat st {};
        const std::string stands = ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)
                                       ? path
                                       : without_slash(path_dir_part(path));
        why = stands + ": " +
              (failure.detail.empty() ? platform_error_message(failure.code) : failure.detail);
    }
    return fd;
}

int LineNoteFiles::write(std::string& text, std::string& why) const
{
    const int fd = write_at(note_, text, why);
    settle_earlier(fd >= 0);
    return fd;
}

int LineNoteFiles::overwrite(std::string& text) const
{
    return note_.empty() ? -1 : overwrite_at(note_, text);
}

std::string LineNoteFiles::shown() const
{
    struct stat st {};
    if (!earlier_.empty() && ::lstat(note_.c_str(), &st) != 0 &&
        ::lstat(earlier_.c_str(), &st) == 0 && !taken(st))
        return earlier_;
    return note_;
}

int LineNoteFiles::drop_note() const
{
    if (note_.empty() || ::remove(note_.c_str()) == 0)
        return 0;
    return nothing_there(errno) ? 0 : errno;
}

std::string LineNoteFiles::mark_text(const struct stat& st)
{
    return std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " +
           std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + "\n";
}

bool LineNoteFiles::taken(const struct stat& st) const
{
    std::vector<uint8_t> text;
    std::string why;
    if (mark_.empty() || !read_regular(mark_, MARK_READ_LIMIT, text, why, nullptr))
        return false;
    return std::string(text.begin(), text.end()) == mark_text(st);
}

std::string LineNoteFiles::mark_taken(const struct stat& st) const
{
    if (mark_.empty())
        return no_folder_;
    // An empty folder in its place goes; one that holds something stays.
    struct stat there {};
    if (::lstat(mark_.c_str(), &there) == 0 && S_ISDIR(there.st_mode) &&
        ::rmdir(mark_.c_str()) != 0)
        return mark_ + ": " + std::strerror(errno);
    const std::string text = mark_text(st);
    PlatformFailure failure;
    if (file_write_replace_here(mark_, {reinterpret_cast<const uint8_t*>(text.data()), text.size()},
                                &failure))
        return {};
    return mark_ + ": " +
           (failure.detail.empty() ? platform_error_message(failure.code) : failure.detail);
}

int LineNoteFiles::drop_earlier() const
{
    if (earlier_.empty())
        return 0;
    if (::remove(earlier_.c_str()) != 0)
        return nothing_there(errno) ? 0 : errno;
    ::rmdir(without_slash(path_dir_part(earlier_)).c_str());
    if (!mark_.empty())
        ::unlink(mark_.c_str());
    return 0;
}

void LineNoteFiles::settle_earlier(bool written) const
{
    if (earlier_.empty() || drop_earlier() == 0 || !written)
        return;
    struct stat st {
    }, there{};
    if (::lstat(earlier_.c_str(), &st) != 0 || taken(st))
        return;
    if (::lstat(mark_.c_str(), &there) != 0 || S_ISREG(there.st_mode))
        mark_taken(st);
}

std::vector<std::string> LineNoteFiles::earlier_said() const
{
    std::vector<std::string> said;
    struct stat st {
    }, home{};
    if (earlier_.empty() || ::lstat(earlier_.c_str(), &st) != 0)
        return said;
    // One not taken over yet is the note of the line.
    if ((note_.empty() || ::lstat(note_.c_str(), &home) != 0) && !taken(st))
        return said;
    const int error = drop_earlier();
    if (error == 0)
        return said;
    said.push_back("line note " + earlier_ + " cannot be removed: " + std::strerror(error));
    if (taken(st))
        return said;
    // The mark does not record it: what stands in its place is no mark (a link, a folder) or
    // could not be written when the note was taken over.
    std::vector<uint8_t> text;
    std::string why;
    if (!read_regular(mark_, MARK_READ_LIMIT, text, why, nullptr) && !why.empty())
        said.push_back("line note " + mark_ + " ignored: " + why);
    if (const std::string failure = mark_taken(st); !failure.empty())
        said.push_back("line note " + earlier_ + " cannot be marked as taken over (" + failure +
                       "): each program that finds no note of now completes it again");
    return said;
}
