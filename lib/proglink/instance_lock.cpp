/*
 * Decides which program is first by a non-blocking flock on a per-key file, and lets a later one
 * poll the registry for the first one's endpoint.
 */
#include "proglink/instance_lock.h"

#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceLock::~InstanceLock()
{
    if (fd >= 0)
        close(fd);
}

std::string instance_lock_name(std::string_view key)
{
    std::string name = "instance-";
    for (char c : key) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_' || c == '.';
        name += plain ? c : '_';
    }
    return name + ".lock";
}

bool instance_claim(Link& link, std::string_view key, InstanceLock& lock)
{
    std::string path = link_dir(link) + "/" + instance_lock_name(key);
    // The file stays on disk; only the flock on the open descriptor counts, so a leftover file
    // blocks nobody.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    // An earlier claim is released only now, so a failed one leaves lock unchanged.
    if (lock.fd >= 0)
        close(lock.fd);
    lock.fd = fd;
    return true;
}

uint32_t instance_wait_owner(Link& link, std::string_view cls, int timeout_ms)
{
    using namespace std::chrono;
    auto deadline = steady_clock::now() + milliseconds(timeout_ms);
    for (;;) {
        // Looked up before the deadline check, so a zero timeout still searches once.
        if (uint32_t h = link_find_class(link, cls))
            return h;
        if (steady_clock::now() >= deadline)
            return 0;
        link_pump(link, 20);
    }
}
