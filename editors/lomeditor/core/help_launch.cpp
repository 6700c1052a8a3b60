/*
 * Builds the command line that opens a help file at a keyword, or an empty one for the caller to
 * test.
 */
#include "help_launch.h"

HelpLaunch ide_help_launch(const std::string& file, const std::string& keyword,
                           const HelpProgramFinder& find)
{
    // Calling an empty std::function would throw, so find is tested first.
    if (keyword.empty() || !find)
        return {};
    if (std::string viewer = find("kchmviewer"); !viewer.empty())
        return {std::move(viewer), {"-index", keyword, file}};
    return {};
}

std::string ide_help_keyword_text(const std::string& keyword)
{
    return "Help: look up \"" + keyword + "\" in the index";
}
