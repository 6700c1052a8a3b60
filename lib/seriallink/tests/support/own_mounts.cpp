#include "own_mounts.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

bool put(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// Exit code of a child that could not make its namespaces.
constexpr int NO_NAMESPACES = 77;

}  // namespace

std::optional<bool> in_own_mounts(const std::function<void()>& body)
{
    const std::string uid = std::to_string(::getuid()), gid = std::to_string(::getgid());
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !put("/proc/self/setgroups", "deny") ||
            !put("/proc/self/uid_map", "0 " + uid + " 1") ||
            !put("/proc/self/gid_map", "0 " + gid + " 1") ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(NO_NAMESPACES);
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == NO_NAMESPACES)
        return std::nullopt;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
    if (fd < 0)
        return errno == ENOSPC;
    const std::vector<char> block(4096, 'x');
    ssize_t n = 0;
    while ((n = ::write(fd, block.data(), block.size())) > 0) {
    }
    const bool full = n < 0 && errno == ENOSPC;
    ::close(fd);
    return full;
}

bool make_read_only(const std::string& dir)
{
    return ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}
