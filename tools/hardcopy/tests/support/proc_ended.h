// Whether a process has ended: gone, or a zombie nobody has collected yet.
#pragma once

#include <fstream>
#include <string>

inline bool proc_ended(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const size_t close = line.rfind(')');
    return close == std::string::npos || line.substr(close + 2, 1) == "Z";
}
