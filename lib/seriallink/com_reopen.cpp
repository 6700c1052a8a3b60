// Opening a port again: the same line, never another program's pseudo-terminal.
#include <sys/stat.h>

#include "com_internal.h"
#include "seriallink/com_link.h"

namespace {

int64_t change_ns(const struct stat& st)
{
    return int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

}  // namespace

void com_note_device(PortConfig& pc)
{
    struct stat st {};
    pc.opened = {};
    if (fstat(pc.dev.fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return;
    pc.opened = {.pty = com_rdev_is_pty(uint64_t(st.st_rdev)),
                 .rdev = uint64_t(st.st_rdev),
                 .made_ns = change_ns(st)};
}

bool com_reopen(PortConfig& pc, int port, int baud)
{
    const ComDevice had = pc.opened;
    if (had.pty) {
        // The name leads to the device number it had, but to a pseudo-terminal made since.
        const std::string path = port_device_for(pc.ports, port);
        struct stat st {};
        if (!path.empty() && stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) &&
            uint64_t(st.st_rdev) == had.rdev && change_ns(st) != had.made_ns) {
            if (com_is_open(pc))
                com_close(pc);
            return com_fail(pc, LinkError::MISSING,
                            "COM" + std::to_string(port) + ": " + path +
                                " is another line now: the pseudo-terminal it was has gone");
        }
    }
    return com_open(pc, port, baud);
}
