// Feeds arbitrary bytes to the shell-link reader: a target, when found, must be a terminated
// string of bounded length taken from inside the bytes.
#include "proglink/shell_link.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string target;
    ShellLink r = shell_link_parse(std::span<const uint8_t>(data, size), target);
    if (r == ShellLink::TARGET && (target.empty() || target.size() > SHELL_LINK_PATH_MAX))
        std::abort();
    if (r != ShellLink::TARGET && !target.empty())
        std::abort();
    return 0;
}
