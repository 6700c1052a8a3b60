/*
 * Keeps the editor's menu entries and tool tips as constant tables and finds the status-line text
 * for a command id. The menu table is handed out as a whole, and its order is the menu order, so
 * moving an entry moves the item. Text lookup first folds the window ids into one, then searches
 * the menu table, and last the tool tips. Marker entries, which stand for lists and tools, carry
 * empty strings and are therefore left out of that search.
 */
#include "commands.h"

namespace {
// Recent lists and tools are marked by their first id; the frame expands them.
constexpr IdeCommand TABLE[] = {
    {CMD_NEW, MENU_FILE, "&New", "Ctrl+N", "Creates a new document"},
    {CMD_OPEN, MENU_FILE, "&Open...", "Ctrl+O", "Opens an existing document"},
    {CMD_RELOAD, MENU_FILE, "&Reload", "", "Reload the active document from disk"},
    {CMD_CLOSE, MENU_FILE, "&Close", "Ctrl+F4", "Closes the active document"},
    {CMD_CLOSE_ALL, MENU_FILE, "C&lose All", "", "Closes all open documents"},
    {0, MENU_FILE, "", "", ""},
    {CMD_SAVE, MENU_FILE, "&Save", "Ctrl+S", "Saves the active document"},
    {CMD_SAVE_AS, MENU_FILE, "Save &As...", "Shift+Ctrl+S",
     "Saves the active document under a different name"},
    {CMD_SAVE_ALL, MENU_FILE, "Sa&ve All", "", "Saves all modified documents"},
    {0, MENU_FILE, "", "", ""},
    {CMD_PRINT, MENU_FILE, "&Print...", "Ctrl+P", "Prints the active document"},
    {0, MENU_FILE, "", "", ""},
    {CMD_INFO, MENU_FILE, "&Info - statistics...", "", "Show file statistics"},
    {0, MENU_FILE, "", "", ""},
    {CMD_WS_OPEN, MENU_WORKSPACE, "&Open Workspace...", "", "Open documents from a workspace"},
    {CMD_WS_SAVE_AS, MENU_WORKSPACE, "&Save Workspace As...", "",
     "Save all documents in a workspace"},
    {CMD_WS_CLOSE, MENU_WORKSPACE, "&Close Workspace", "", "Close the actual workspace"},
    {0, MENU_WORKSPACE, "", "", ""},
    {CMD_RECENT_WS, MENU_WORKSPACE, "", "", ""},
    {CMD_RECENT_FILE, MENU_FILE, "", "", ""},
    {0, MENU_FILE, "", "", ""},
    {CMD_TOOL_BITMAP, MENU_FILE, "", "", ""},
    {0, MENU_FILE, "", "", ""},
    {CMD_EXIT, MENU_FILE, "E&xit", "Alt+F4", "Quits this application"},
    {CMD_UNDO, MENU_EDIT, "&Undo", "Ctrl+Z", "Undo last action"},
    {0, MENU_EDIT, "", "", ""},
    {CMD_CUT, MENU_EDIT, "Cu&t", "Ctrl+X", "Cuts the selection and puts it on the clipboard"},
    {CMD_COPY, MENU_EDIT, "&Copy", "Ctrl+C", "Copies the selection and puts it on the clipboard"},
    {CMD_PASTE, MENU_EDIT, "&Paste", "Ctrl+V",
     "Insert the clipboard contents at the current cursor position"},
    {CMD_DELETE, MENU_EDIT, "&Delete", "Del", "Deletes the selection"},
    {CMD_DELETE_LINE, MENU_EDIT, "Delete &Line", "Ctrl+Y", "Delete the current line"},
    {0, MENU_EDIT, "", "", ""},
    {CMD_LOWER, MENU_EDIT, "L&owercase", "", "Change the selction into lowecase characters"},
    {CMD_UPPER, MENU_EDIT, "U&ppercase", "", "Change the selction into uppercase characters"},
    {0, MENU_EDIT, "", "", ""},
    {CMD_SELECT_ALL, MENU_EDIT, "Select &All", "Ctrl+A", "Select all text in the active document"},
    {CMD_FIND, MENU_SEARCH, "&Find...", "Ctrl+F", "Find a string in the document"},
    {CMD_FIND_NEXT, MENU_SEARCH, "Find &next", "F3", "Repeat the last search forwards"},
    {CMD_FIND_PREV, MENU_SEARCH, "Find &previous", "Shift+F3", "Repeat the last search backwards"},
    {CMD_REPLACE, MENU_SEARCH, "&Replace...", "Ctrl+R",
     "Find and replace a string in the document"},
    {0, MENU_SEARCH, "", "", ""},
    {CMD_GOTO, MENU_SEARCH, "&Goto Line...", "Ctrl+G", "Goes to a specified line"},
    {CMD_COMPILE, MENU_COMPILE, "&Compile", "F5", IDE_COMPILE_STATUS},
    {CMD_FONT, MENU_WINDOW, "&Font...", "", "Choose a font"},
    {0, MENU_WINDOW, "", "", ""},
    {CMD_TILE_H, MENU_WINDOW, "Tile &horziontal", "", "Arranges windows as non-overlapping tiles"},
    {CMD_TILE_V, MENU_WINDOW, "Tile &vertical", "", "Arranges windows as non-overlapping tiles"},
    {CMD_CASCADE, MENU_WINDOW, "&Cascade", "", "Arranges windows as overlapping tiles"},
    {CMD_ARRANGE, MENU_WINDOW, "Arrange &Icons", "", "Arranges minimized window icons"},
    {CMD_HELP_EDITOR, MENU_HELP, "Lom&Editor...", "Shift+F1", "Open LomEditor Help"},
    {CMD_HELP_COMPILER, MENU_HELP, "&Compiler...", "F1", "Open Compiler Help"},
    {0, MENU_HELP, "", "", ""},
    {CMD_ABOUT, MENU_HELP, "&About...", "", "About this application"},
};

// Pairs a command id with its text, for commands that have no usable text in the menu table.
struct Tip {
    int id;
    const char* text;
};
// CMD_TOOL_BITMAP also stands in the menu table, but only as a marker with empty strings, so its
// text has to come from here. The other ids have no entry there at all.
constexpr Tip TOOL_TIPS[] = {
    {CMD_TOOL_BITMAP, "Start Bitmap-Editor"},
    {CMD_TOOL_FONT, "Start Font-Editor"},
    {CMD_TOOL_HARDCOPY, "Start Hardcopy-Tool"},
    {CMD_TOOL_INSTRUMENT, "Start Instrument-Editor"},
    {CMD_TOOL_PIXTERM, "Start REZ-Uvorirar"},
    {CMD_TOOL_TERMINAL, "Start Zolt-Terminal"},
    {CMD_EDITBOX_FONT, "Set the Font/WinFont for editing hex values between curly brackets"},
};
}  // namespace

// The span points at constant data that lives as long as the program, so callers may keep it and
// the pointers in its entries.
std::span<const IdeCommand> ide_menu_table()
{
    return TABLE;
}

std::string_view ide_status_text(int id)
{
    // The ids 1536 to 1543 are treated like 1535, so nine consecutive window ids share one text.
    // An id of 1544 falls through to the tables.
    if (id > CMD_WINDOW_FIRST && id <= CMD_WINDOW_FIRST + 8)
        id = CMD_WINDOW_FIRST;
    // The text ends in a blank and names no window; the lookup knows only the id.
    if (id == CMD_WINDOW_FIRST)
        return "Switches to ";
    // The first entry with the id wins. Without the exclusions, CMD_TOOL_BITMAP (1190) would stop
    // at its marker and return an empty text instead of reaching "Start Bitmap-Editor" below. A
    // new marker entry whose text stands among the tips needs the same exclusion. Id 0 matches the
    // first separator and gives its empty text.
    for (const IdeCommand& c : TABLE)
        if (c.id == id && c.id != CMD_RECENT_WS && c.id != CMD_RECENT_FILE &&
            c.id != CMD_TOOL_BITMAP)
            return c.status;
    for (const Tip& t : TOOL_TIPS)
        if (t.id == id)
            return t.text;
    // An unknown id gives a view of length 0 whose data pointer is null, so test it with empty()
    // and don't pass the pointer on as a C string.
    return {};
}
