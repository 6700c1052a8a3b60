#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "platform/path.h"

namespace {

bool write_all(int fd, std::span<const uint8_t> bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// A new file beside target, opened for writing with the usual mode (umask applies).
int create_temp_beside(const std::string& target, std::string& tmp_path)
{
    static std::atomic<unsigned> counter{0};
    std::string dir = path_dir_part(target);
    std::string base = path_file_part(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        unsigned n = counter.fetch_add(1) ^ unsigned(ts.tv_nsec);
        tmp_path = dir + "." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp";
        int fd = ::open(tmp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool fail(std::string* error, const std::string& path, int err)
{
    if (error)
        *error = "cannot write " + path + ": " + std::strerror(err);
    return false;
}

} // namespace

bool file_read_all(const std::string& path, std::vector<uint8_t>& out, uint64_t limit)
{
    out.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    bool ok = false;
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        length = std::ftell(f);
    if (length >= 0 && uint64_t(length) <= limit && std::fseek(f, 0, SEEK_SET) == 0) {
        try {
            out.resize(size_t(length));
            ok = std::fread(out.data(), 1, out.size(), f) == out.size();
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    std::fclose(f);
    if (!ok)
        std::vector<uint8_t>().swap(out);
    return ok;
}

bool file_write_replace(const std::string& path, std::span<const uint8_t> bytes, std::string* error)
{
    if (path.empty()) {
        if (error)
            *error = "cannot write: no file name";
        return false;
    }
    // Write through a symbolic link to the file it names, so the link stays.
    std::string target = path;
    struct stat lst{};
    if (::lstat(target.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        if (char* real = ::realpath(target.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    struct stat old{};
    bool had_old = ::stat(target.c_str(), &old) == 0;
    if (had_old && S_ISDIR(old.st_mode)) {
        if (error)
            *error = "cannot write " + path + ": it is a directory";
        return false;
    }

    std::string tmp;
    int fd = create_temp_beside(target, tmp);
    if (fd < 0)
        return fail(error, path, errno);
    if (had_old)
        (void)::fchmod(fd, old.st_mode & 07777);
    bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return fail(error, path, err);
    }
    // Make the rename itself durable.
    std::string dir = path_dir_part(target);
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)::fsync(dfd);
        ::close(dfd);
    }
    if (error)
        error->clear();
    return true;
}
