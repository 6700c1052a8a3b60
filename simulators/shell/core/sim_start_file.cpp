// The file a simulator program is started with.
#include "shell/core/sim_start_file.h"

#include <filesystem>

std::string sim_start_file(const std::vector<std::string>& args, const std::string& work_dir)
{
    std::string name;
    for (size_t i = 0; i < args.size(); ++i)
        name += (i > 0 ? " " : "") + args[i];
    auto quote = [](char c) { return c == '"' || c == '\''; };
    if (!name.empty() && quote(name.back()))
        name.pop_back();
    // The name is tested again because a lone quote was already removed as the last character,
    // leaving nothing for front() to read.
    if (!name.empty() && quote(name.front()))
        name.erase(0, 1);
    if (name.empty())
        return name;
    const std::filesystem::path path(name);
    if (path.is_absolute())
        return name;
    // From /home/u/pics, ../up.EEP becomes /home/u/up.EEP, by text alone.
    return (std::filesystem::path(work_dir) / path).lexically_normal().string();
}
