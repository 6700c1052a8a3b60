// How much of what was handed to the line a stop's drop may have taken.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>

#include "com_internal.h"
#include "seriallink/com_link.h"

namespace {

// Pseudo-terminal slaves: the Unix 98 majors and the old BSD one.
constexpr unsigned PTY_SLAVE_MAJOR_FIRST = 136;
constexpr unsigned PTY_SLAVE_MAJOR_LAST = 143;
constexpr unsigned PTY_BSD_SLAVE_MAJOR = 3;

}  // namespace

bool com_rdev_is_pty(uint64_t rdev)
{
    const unsigned m = major(dev_t(rdev));
    return (m >= PTY_SLAVE_MAJOR_FIRST && m <= PTY_SLAVE_MAJOR_LAST) || m == PTY_BSD_SLAVE_MAJOR;
}

bool com_output_counted(const PortConfig& pc)
{
    struct stat st {};
    if (!com_is_open(pc) || fstat(pc.dev.fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    return !com_rdev_is_pty(uint64_t(st.st_rdev));
}

size_t com_maybe_dropped(size_t handed, long held, bool counted)
{
    if (held < 0)
        return 0;
    return std::min(handed, counted ? size_t(held) : COM_UNCOUNTED_HOLD);
}
