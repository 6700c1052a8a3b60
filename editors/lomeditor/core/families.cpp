/*
 * Reads the table of compiler families from an INI file, one per section, and finds the
 * executables of the sibling tools.
 */
#include "families.h"

#include "platform/ini.h"
#include "platform/process.h"

std::vector<CompilerFamily> ide_read_families(const std::string& path)
{
    std::vector<CompilerFamily> table(1);
    IniFile ini;
    if (!ini_load(ini, path) || !ini.exists)
        return table;
    for (const std::string& name : ini_section_names(ini)) {
        // The size includes entry 0, so reading stops at size 50, with 49 families.
        if (table.size() > IDE_MAX_FAMILIES)
            break;
        if (name.empty() || name.size() > IDE_FAMILY_FIELD)
            continue;
        CompilerFamily f{name, ini_get_string(ini, name, "_COMPILER", ""),
                         ini_get_string(ini, name, "_HELPFILE", "")};
        // Overlong values are cut to 49 characters, whereas a section with an overlong name is
        // skipped.
        f.compiler = f.compiler.substr(0, IDE_FAMILY_FIELD);
        f.help_file = f.help_file.substr(0, IDE_FAMILY_FIELD);
        table.push_back(std::move(f));
    }
    return table;
}

std::string ide_tool_path(const IdeTool& tool, const std::string& exe_dir)
{
    PathResult found = proc_find_program(tool.file, exe_dir);
    return found.ok() ? found.path : std::string();
}
