// The bitmap editor's shell without its windows: the document's file and flags, the
// settings, the recent files, the title, the status-bar texts, the command table and the
// enabled state of every command.
#pragma once

#include "pixelforge/core/bme_multi.h"
#include "pixelforge/core/bme_settings.h"
#include "pixelforge/core/bme_state.h"
#include "common/recent_files.h"

#include <string>
#include <vector>

constexpr const char* PF_NAME = "PixelForge";
constexpr const char* PF_WINDOW_CLASS = "PixelForgeMainWndClass";

struct PixelForgeShell {
    PixelForgeShell();
    std::string program_dir;    // with a trailing '/'
    std::string settings_path;  // PixelForge.ini in program_dir (else in the user's folder)
    std::string help_file;
    int help_present = -1;     // -1: the help file is missing
    std::string current_path;  // the document's file, empty when it has none
    int untitled = 0;          // 1: Save asks for a name
    int mirror_flag = 0;       // 1: BLH files least significant bit first
    AltNumber alt;
    bool menu_help_shown = false;
    MultiDialogState multi;
    RecentFiles recent;
    PixelForgeSettings settings;
};

// "PixelForge - <file name>" or "PixelForge - Untitled", with " *" while changes is not 0.
std::string bme_title(const PixelForgeShell& sh, const PixelForgeState& st);

// "%d x %d, %d-bit".
std::string bme_status_size(const PixelForgeState& st);
// The tool, the positions and the right-click hint.
std::string bme_status_tool(const PixelForgeState& st);

// One command of the menus, the accelerators and the toolbar.
struct BmeCommand {
    int id;
    const char* label;     // menu text with its mnemonic
    const char* shortcut;  // shown after a tab; also the key (Qt's portable text), or ""
    const char* status;    // status and tooltip text, or null
};
const std::vector<BmeCommand>& bme_commands();
const BmeCommand* bme_command_find(int id);

// The status text while menu item id is highlighted: the colour and tool items speak for
// their accelerator ids, recent entries name their file, the others their own text.
std::string bme_menu_help(const PixelForgeShell& sh, int id);

// The enabled state of a command by the edited picture and the editor's state (ids without
// a rule are always enabled).
bool bme_command_enabled(const PixelForgeShell& sh, const PixelForgeState& st, int id);
