// How a compiled help file is shown for a keyword: a help viewer that looks a keyword up in
// the file's index when told on its command line is started with it; otherwise the desktop
// opens the file and the editor shows the keyword itself.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct HelpLaunch {
    std::string program;  // empty: no viewer takes the keyword
    std::vector<std::string> args;
};

// Finds a program by name on the search path: its full path, or empty.
using HelpProgramFinder = std::function<std::string(const std::string& name)>;

// The viewer started for file and a non-empty keyword: kchmviewer with its index look-up
// ("-index keyword file"). An empty program without a keyword or without such a viewer.
HelpLaunch ide_help_launch(const std::string& file, const std::string& keyword,
                           const HelpProgramFinder& find);

// The status text that tells the keyword when the viewer was not given it.
std::string ide_help_keyword_text(const std::string& keyword);
