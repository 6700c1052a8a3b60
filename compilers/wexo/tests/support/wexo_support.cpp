/*
 * Passes source, files and arguments to golden_compile() under the Wexo profile.
 */
#include "wexo_support.h"

#include "wexo/wexo_profile.h"

TftRun wexo_compile(const std::string& source, const std::map<std::string, std::string>& files,
                    const std::vector<std::string>& args)
{
    return golden_compile(wexo_profile(), source, files, args);
}
