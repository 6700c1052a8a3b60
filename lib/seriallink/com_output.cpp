// How much of what was handed to the line a stop's drop may have taken.
#include <algorithm>

#include "com_internal.h"
#include "seriallink/com_link.h"

bool com_output_counted(const PortConfig& pc)
{
    return com_is_open(pc) && serial_output_counted(pc.dev);
}

size_t com_maybe_dropped(size_t handed, long held, bool counted)
{
    if (held < 0)
        return 0;
    return std::min(handed, size_t(serial_drop_bounds(counted, held).lost));
}
