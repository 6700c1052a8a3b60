/*
 * Runs a test body in a process with mounts of its own and offers the steps such a body needs to
 * provoke a full or read-only filesystem. The mount calls change whatever namespace they run in,
 * so they belong inside the body.
 */
#include "own_mounts.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "fresh_process.h"

std::optional<bool> in_own_mounts(const std::function<void()>& body)
{
    FreshProcess how;
    how.own_mounts = true;
    const int status = fresh_process_run(body, how);
    // This exit code is told apart first, so that a system without namespaces does not count as a
    // failed body.
    if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == FRESH_NO_NAMESPACES)
        return std::nullopt;
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool mount_small_fs(const std::string& dir, int kib)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::string size = "size=" + std::to_string(kib) + "k";
    return ::mount("tmpfs", dir.c_str(), "tmpfs", 0, size.c_str()) == 0;
}

bool fill_fs(const std::string& dir)
{
    const std::string path = dir + "/filler";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // A filesystem with no room even for a new file is full already.
    if (fd < 0)
        return errno == ENOSPC;
    const std::vector<char> block(4096, 'x');
    ssize_t n = 0;
    while ((n = ::write(fd, block.data(), block.size())) > 0) {
    }
    // Another error, or a write of 0 bytes, does not count as full.
    const bool full = n < 0 && errno == ENOSPC;
    ::close(fd);
    return full;
}

bool make_read_only(const std::string& dir)
{
    return ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}
