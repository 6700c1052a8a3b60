/*
 * Reads files into memory under a byte limit, and replaces files by writing a temporary file
 * beside the target and renaming it over the old one. file_read_all opens through
 * file_open_regular, which refuses what is not a regular file, and hands the stream to
 * file_read_stream, which enforces the limit. The three replacing functions meet in replace_target
 * and differ in whether a symbolic link is followed first and whether the new descriptor stays
 * open. The order there matters: write, flush, close unless kept, rename, then flush the
 * directory.
 */
#include "platform/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string_view>
#include <vector>

#include "platform/path.h"

namespace {

bool write_all(int fd, std::span<const uint8_t> bytes)
{
    // write may take fewer bytes than asked, so the loop goes on from what is done.
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno; EIO gives the caller a reason to report.
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// Temporary files of target are named ".<name>.<pid>-<n>.tmp". One whose writer is gone
// (killed in the middle of a save) is removed by the next save of the same file.
void remove_stale_temps(const std::string& target)
{
    std::string dir = path_dir_part(target);
    std::string prefix = "." + path_file_part(target) + ".";
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return;
    std::vector<std::string> stale;
    while (dirent* e = ::readdir(d)) {
        std::string_view name = e->d_name;
        // The 4 is the length of ".tmp". The name must be longer than prefix and suffix together,
        // so the two cannot overlap in the cuts below.
        if (name.size() <= prefix.size() + 4 || name.substr(0, prefix.size()) != prefix ||
            name.substr(name.size() - 4) != ".tmp")
            continue;
        std::string_view rest = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        size_t dash = rest.find('-');
        // At most nine digits, so the number fits a 32-bit pid. For target a.ini,
        // ".a.ini.123-7.tmp" leaves "123-7" here and gives pid 123.
        if (dash == std::string_view::npos || dash == 0 || dash > 9)
            continue;
        long pid = 0;
        bool digits = true;
        for (char c : rest.substr(0, dash)) {
            digits = digits && c >= '0' && c <= '9';
            pid = pid * 10 + (c - '0');
        }
        // Signal 0 sends nothing and only asks whether the process exists. Only ESRCH means it is
        // gone; EPERM means it runs under another user, and its file must stay.
        if (digits && pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            stale.emplace_back(name);
    }
    ::closedir(d);
    // Removed only after the scan, so the directory does not change while it is being read.
    for (const std::string& name : stale)
        ::unlink((dir + name).c_str());
}

// Where a write to path lands: path itself, or, when path is a symbolic link, the file it
// names (also when that file does not exist yet), so the link stays a link.
std::string write_target(const std::string& path)
{
    std::string target = path;
    // The bound ends a ring of links that name each other.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat lst {};
        if (::lstat(target.c_str(), &lst) != 0 || !S_ISLNK(lst.st_mode))
            return target;
        // One byte more than the reported length: a result that fills the buffer may be cut off
        // and is not followed. Some file systems report length 0 for a link, hence the fallback
        // size.
        std::string link(size_t(lst.st_size > 0 ? lst.st_size : 4095) + 1, '\0');
        ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n <= 0 || size_t(n) >= link.size())
            return target;
        link.resize(size_t(n));
        // A relative link counts from the link's own directory: /etc/a.ini naming b/c.ini leads to
        // /etc/b/c.ini.
        target = link[0] == '/' ? link : path_dir_part(target) + link;
    }
    return target;
}

// A new file beside target, opened for writing with the usual mode (umask applies).
int create_temp_beside(const std::string& target, std::string& tmp_path)
{
    // Shared by all threads, since the pid alone would not tell two saves in one process apart.
    static std::atomic<unsigned> counter{0};
    std::string dir = path_dir_part(target);
    std::string base = path_file_part(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        unsigned n = counter.fetch_add(1) ^ unsigned(ts.tv_nsec);
        tmp_path =
            dir + "." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp";
        // O_EXCL makes the call fail when the name exists, even as a link, so no other file is
        // opened by mistake. Only that failure is worth another name.
        int fd = ::open(tmp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool fail(PlatformFailure* why, const std::string& path, const std::string& reason)
{
    if (why)
        *why = {PlatformError::WRITE, path, reason};
    return false;
}

}  // namespace

PlatformError file_read_stream(std::FILE* file, std::vector<uint8_t>& out, uint64_t limit)
{
    out.clear();
    // Swapping with an empty vector releases the memory, which clear() would keep.
    const auto fail = [&out](PlatformError e) {
        std::vector<uint8_t>().swap(out);
        return e;
    };
    const int fd = ::fileno(file);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return fail(PlatformError::NOT_REGULAR);
        // The stream may have been read in part: at position 30 of 100 bytes, 70 are left. A
        // failed ftell counts as position 0, a position past the end leaves 0.
        const long at = std::ftell(file);
        const uint64_t left = uint64_t(st.st_size) -
                              std::min<uint64_t>(uint64_t(st.st_size), at > 0 ? uint64_t(at) : 0);
        if (left > limit)
            return fail(PlatformError::TOO_LARGE);
        try {
            out.reserve(size_t(left));
        } catch (const std::bad_alloc&) {
            return fail(PlatformError::TOO_LARGE);
        }
    }
    // Read in pieces up to one byte past the limit: the size looked at may be stale, and a
    // stream without one tells its length only by ending.
    uint8_t piece[65536];
    for (;;) {
        const uint64_t room = limit - out.size();  // out never holds more than limit
        // Asks for one byte more than there is room for. With limit 10 and 10 bytes held, it asks
        // for 1: if it comes, the file is too large; if not, the file fits exactly.
        const size_t want = room >= sizeof piece ? sizeof piece : size_t(room) + 1;
        const size_t n = std::fread(piece, 1, want, file);
        if (out.size() + n > limit)
            return fail(PlatformError::TOO_LARGE);
        try {
            out.insert(out.end(), piece, piece + n);
        } catch (const std::bad_alloc&) {
            return fail(PlatformError::TOO_LARGE);
        }
        // fread returns less than asked only at the end or on an error; ferror below tells which.
        if (n < want)
            break;
    }
    if (std::ferror(file))
        return fail(PlatformError::READ);
    return PlatformError::NONE;
}

std::FILE* file_open_regular(const std::string& path, const char* mode)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // Kept aside because close may change errno. After a failed fstat st is still zero, so the
        // result is ENXIO.
        const int error = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The stream owns the descriptor only when fdopen succeeds; otherwise it must be closed here.
    std::FILE* f = ::fdopen(fd, mode);
    if (!f)
        ::close(fd);
    return f;
}

bool file_read_all(const std::string& path, std::vector<uint8_t>& out, uint64_t limit,
                   PlatformError* why)
{
    out.clear();
    PlatformError error = PlatformError::OPEN;
    if (std::FILE* f = file_open_regular(path, "rb")) {
        error = file_read_stream(f, out, limit);
        std::fclose(f);
    } else if (errno == EISDIR || errno == ENXIO) {
        error = PlatformError::NOT_REGULAR;
    }
    if (why)
        *why = error;
    return error == PlatformError::NONE;
}

namespace {

// Puts bytes in the place of target (path names it in messages) by a new file beside it. keep:
// the new file stays open, its descriptor there.
bool replace_target(const std::string& path, const std::string& target,
                    std::span<const uint8_t> bytes, PlatformFailure* why, int* keep = nullptr)
{
    remove_stale_temps(target);
    struct stat old {};
    // lstat looks at target itself, so a link's own mode is not taken for a file's permissions
    // below.
    bool had_old = ::lstat(target.c_str(), &old) == 0;
    if (had_old && S_ISDIR(old.st_mode))
        return fail(why, path, "it is a directory");

    std::string tmp;
    int fd = create_temp_beside(target, tmp);
    if (fd < 0)
        return fail(why, path, std::strerror(errno));
    if (had_old && S_ISREG(old.st_mode))
        (void)::fchmod(fd, old.st_mode & 07777);
    // The data must be on disk before the rename, or a crash could leave the name on an incomplete
    // file.
    bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
    // Saved now, since close and unlink may overwrite it; it is used only when ok is false.
    int err = errno;
    if (!keep && ::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    // The temporary file is in the target's directory, so the rename stays within one file system
    // and swaps the name in one step.
    if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        if (keep)
            ::close(fd);
        ::unlink(tmp.c_str());
        return fail(why, path, std::strerror(err));
    }
    if (keep)
        *keep = fd;
    // Make the rename itself durable.
    std::string dir = path_dir_part(target);
    // A failure here is not reported: the new content is already in place.
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)::fsync(dfd);
        ::close(dfd);
    }
    if (why)
        *why = {};
    return true;
}

}  // namespace

bool file_write_replace(const std::string& path, std::span<const uint8_t> bytes,
                        PlatformFailure* why)
{
    if (path.empty())
        return fail(why, "", "no file name");
    // Write through a symbolic link to the file it names, so the link stays.
    return replace_target(path, write_target(path), bytes, why);
}

bool file_write_replace_here(const std::string& path, std::span<const uint8_t> bytes,
                             PlatformFailure* why)
{
    if (path.empty())
        return fail(why, "", "no file name");
    // path itself is the target, so the rename replaces a link instead of following it.
    return replace_target(path, path, bytes, why);
}

int file_write_replace_here_open(const std::string& path, std::span<const uint8_t> bytes,
                                 PlatformFailure* why)
{
    // Stays -1 unless replace_target stores the descriptor, which it does only after the rename.
    int fd = -1;
    if (path.empty())
        fail(why, "", "no file name");
    else
        replace_target(path, path, bytes, why, &fd);
    return fd;
}
