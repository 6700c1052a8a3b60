#include "modbmp_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <unistd.h>

#include "dib.h"

int modbmp_read_file(const std::string& path, std::vector<uint8_t>& out) {
    out.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    int ok = 0;
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    if (length >= 0 && uint64_t(length) <= DIB_MAX_BLOCK && std::fseek(f, 0, SEEK_SET) == 0) {
        try {
            out.resize(size_t(length));
            ok = std::fread(out.data(), 1, out.size(), f) == out.size();
        } catch (const std::bad_alloc&) {
            ok = 0;
        }
    }
    std::fclose(f);
    if (!ok) std::vector<uint8_t>().swap(out);
    return ok;
}

namespace {

std::string temp_name_beside(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
}

bool write_all(int fd, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

int modbmp_write_file(const std::string& path, std::span<const uint8_t> bytes) {
    if (path.empty()) return 0;
    const std::string temp = temp_name_beside(path);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return 0;
    bool ok = write_all(fd, bytes);
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return 1;
    std::remove(temp.c_str());
    return 0;
}
