// The macro editor's command vocabulary: menu items with their labels, keys and status-line
// texts, in menu order. A separator is an entry with id 0.
#pragma once

#include <span>
#include <string_view>

enum IdeMenu {
    MENU_FILE,
    MENU_WORKSPACE,
    MENU_EDIT,
    MENU_SEARCH,
    MENU_COMPILE,
    MENU_WINDOW,
    MENU_HELP,
    MENU_POPUP
};

struct IdeCommand {
    int id;  // 0: a separator
    IdeMenu menu;
    const char* label;
    const char* keys;    // as QKeySequence reads them; empty: none
    const char* status;  // status-line text (menu help)
};

enum : int {
    CMD_NEW = 1110,
    CMD_OPEN = 1120,
    CMD_RELOAD = 1125,
    CMD_CLOSE = 1130,
    CMD_CLOSE_ALL = 1135,
    CMD_SAVE = 1140,
    CMD_SAVE_AS = 1143,
    CMD_SAVE_ALL = 1146,
    CMD_PRINT = 1150,
    CMD_INFO = 1155,
    CMD_WS_OPEN = 1160,
    CMD_WS_SAVE_AS = 1163,
    CMD_WS_CLOSE = 1166,
    CMD_RECENT_WS = 1170,
    CMD_RECENT_FILE = 1180,
    CMD_TOOL_BITMAP = 1190,
    CMD_TOOL_FONT = 1191,
    CMD_TOOL_HARDCOPY = 1192,
    CMD_TOOL_INSTRUMENT = 1193,
    CMD_TOOL_PIXTERM = 1194,
    CMD_TOOL_TERMINAL = 1195,
    CMD_EXIT = 1199,
    CMD_UNDO = 1210,
    CMD_CUT = 1220,
    CMD_COPY = 1230,
    CMD_PASTE = 1240,
    CMD_DELETE = 1250,
    CMD_DELETE_LINE = 1260,
    CMD_LOWER = 1270,
    CMD_UPPER = 1280,
    CMD_SELECT_ALL = 1290,
    CMD_FIND = 1310,
    CMD_FIND_NEXT = 1320,
    CMD_FIND_PREV = 1330,
    CMD_REPLACE = 1340,
    CMD_GOTO = 1350,
    CMD_COMPILE = 1410,
    CMD_FONT = 1510,
    CMD_TILE_H = 1515,
    CMD_TILE_V = 1520,
    CMD_CASCADE = 1525,
    CMD_ARRANGE = 1530,
    CMD_WINDOW_FIRST = 1535,
    CMD_HELP_EDITOR = 1610,
    CMD_HELP_COMPILER = 1615,
    CMD_ABOUT = 1620,
    CMD_EDITBOX_FONT = 1700,
};

// The menu bar's items (File, its Workspace submenu, Edit, Search, Compile, Window, Help); the
// recent lists and the tools are placed by the frame where the table has them.
std::span<const IdeCommand> ide_menu_table();

// The status-line text of a command id ("" for none).
std::string_view ide_status_text(int id);

constexpr const char* IDE_COMPILE_STATUS = "Compile the actual Makrofile";
