// commands.ini: the module families the macro editor knows, each with its compiler and the
// compiler's help file; and the sibling tools the editor starts.
#pragma once

#include <string>
#include <vector>

constexpr size_t IDE_MAX_FAMILIES = 49;
constexpr size_t IDE_FAMILY_FIELD = 49;  // longest section name, compiler and help file name

struct CompilerFamily {
    std::string name;       // the section name; a document's family line begins with it
    std::string compiler;   // _COMPILER: file name in the ExePath folder
    std::string help_file;  // _HELPFILE
};

// Entry 0 stands for no family; families follow from 1 in the order of the file's sections.
// Sections whose name is empty or longer than IDE_FAMILY_FIELD are passed over, and the table
// ends after IDE_MAX_FAMILIES families. An empty table (size 1) when the file is missing or
// holds no section.
std::vector<CompilerFamily> ide_read_families(const std::string& commands_ini);

struct IdeTool {
    int command;        // menu command id
    const char* file;   // executable name in the ExePath folder
    const char* label;  // menu label
    const char* tip;    // status-line text
};

// The six tools in the order the File menu lists them.
constexpr IdeTool IDE_TOOLS[] = {
    {.command = 1190,
     .file = "PixelForge",
     .label = "&Bitmap Editor",
     .tip = "Start Bitmap-Editor"},
    {.command = 1191, .file = "TypeSmith", .label = "&Font Editor", .tip = "Start Font-Editor"},
    {.command = 1193,
     .file = "GaugeMaker",
     .label = "Instr&ument Editor",
     .tip = "Start Instrument-Editor"},
    {.command = 1192, .file = "Hardcopy", .label = "&Hardcopy Tool", .tip = "Start Hardcopy-Tool"},
    {.command = 1194, .file = "Pixterm", .label = "&REZ Uvorirar", .tip = "Start REZ-Uvorirar"},
    {.command = 1195,
     .file = "Zoltterminal",
     .label = "Zolt &Terminal",
     .tip = "Start Zolt-Terminal"},
};

// The tool's executable in exe_dir (with or without ".exe"); empty when it is missing.
std::string ide_tool_path(const IdeTool& tool, const std::string& exe_dir);
