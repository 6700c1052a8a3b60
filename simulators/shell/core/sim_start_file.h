// The file a simulator program is started with.
#pragma once

#include <string>
#include <vector>

// The arguments joined with blanks are one file name (as the program has always taken its
// command line), one pair of surrounding quotes removed; a relative name is made full against
// work_dir, the caller's folder, since a running instance that takes the file over looks from
// a folder of its own. Empty without arguments.
std::string sim_start_file(const std::vector<std::string>& args, const std::string& work_dir);
