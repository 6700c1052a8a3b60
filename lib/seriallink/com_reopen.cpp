// Opening a port again: the same line, never another program's pseudo-terminal.
#include <sys/stat.h>

#include "com_internal.h"
#include "seriallink/com_link.h"

namespace {

int64_t change_ns(const struct stat& st)
{
    return int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

// The port's name as a symbolic link: its inode and change time (false when it is none).
bool link_of(const std::string& path, uint64_t* ino, int64_t* made_ns)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return false;
    *ino = uint64_t(st.st_ino);
    *made_ns = change_ns(st);
    return true;
}

// The device the name leads to (st) is the one the link had, but a pseudo-terminal made
// since, and no one made the name anew to lead there.
bool another_line(const ComDevice& had, const std::string& path, const struct stat& st)
{
    if (!S_ISCHR(st.st_mode) || uint64_t(st.st_rdev) != had.rdev || change_ns(st) == had.made_ns)
        return false;
    uint64_t ino = 0;
    int64_t made = 0;
    const bool via_link = link_of(path, &ino, &made);
    return via_link == had.via_link &&
           (!via_link || (ino == had.link_ino && made == had.link_made_ns));
}

}  // namespace

ComDevice com_device_of(const std::string& path, const struct stat& st)
{
    if (!S_ISCHR(st.st_mode))
        return {};
    ComDevice d{.pty = serial_rdev_is_pty(uint64_t(st.st_rdev)),
                .rdev = uint64_t(st.st_rdev),
                .made_ns = change_ns(st)};
    d.via_link = link_of(path, &d.link_ino, &d.link_made_ns);
    return d;
}

void com_note_device(PortConfig& pc)
{
    struct stat st {};
    pc.opened = fstat(pc.dev.fd, &st) == 0 ? com_device_of(pc.dev.path, st) : ComDevice{};
}

bool com_reopen(PortConfig& pc, int port, int baud)
{
    return com_reopen_as(pc, port, baud, false);
}

bool com_reopen_as(PortConfig& pc, int port, int baud, bool held)
{
    const ComDevice had = pc.opened;
    if (!had.pty)
        return com_open_checked(pc, port, baud, {}, {}, held);
    // The name is looked at and the device opened in one step: a pseudo-terminal another
    // program makes between a look and an open is never opened.
    return com_open_checked(
        pc, port, baud,
        [&](const struct stat& st) {
            return !another_line(had, port_device_for(pc.ports, port), st);
        },
        [](const std::string& path) {
            return path + " is another line now: the pseudo-terminal it was has gone";
        },
        held);
}
