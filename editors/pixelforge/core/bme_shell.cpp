// Title, status texts, commands and their enabled states.
#include "pixelforge/core/bme_shell.h"

#include <cstdio>
#include <cstdlib>

// bme_menu_help indexes recent.paths by id - PF_RECENT_FIRST_ID after checking the id alone, so
// the list needs PF_RECENT entries.
PixelForgeShell::PixelForgeShell() : recent(recent_make(PF_RECENT, PF_RECENT_FIRST_ID)) {}

std::string bme_title(const PixelForgeShell& sh, const PixelForgeState& st)
{
    std::string name = "Untitled";
    if (!sh.current_path.empty()) {
        // Either separator may end the folder part, so the later of the two counts: "a/b\c.bmp"
        // gives "c.bmp". A path with neither is shown whole.
        const size_t slash = sh.current_path.find_last_of("/\\");
        name = slash == std::string::npos ? sh.current_path : sh.current_path.substr(slash + 1);
    }
    return std::string(PF_NAME) + " - " + name + (st.changes != 0 ? " *" : "");
}

std::string bme_status_size(const PixelForgeState& st)
{
    // Three ints of at most 11 characters each and the fixed text stay well under 64 bytes.
    char text[64];
    std::snprintf(text, sizeof text, "%d x %d, %d-bit", st.width, st.height, st.bpp);
    return text;
}

// Picks a word for the tool being dragged, then one of two layouts: start, end and extent for
// tools that span an area, the current position alone for the rest.
std::string bme_status_tool(const PixelForgeState& st)
{
    // Stays in place when no listed tool is being dragged, so the bar then shows the bare mouse
    // position.
    const char* word = "PosXY:";
    switch (st.drag_tool) {
    case TOOL_DOTS: word = "draw dots at"; break;
    case TOOL_LINES: word = "draw a line"; break;
    case TOOL_ARCS: word = "draw an arc"; break;
    case TOOL_RECTS: word = st.rect_solid ? "draw a solid rectangle" : "draw a rectangle"; break;
    case TOOL_ELLIPSES: word = st.ellipse_solid ? "draw a solid ellipse" : "draw a ellipse"; break;
    case TOOL_FILL: word = "fills at"; break;
    case TOOL_TEXT: word = "place text at"; break;
    default: break;
    }
    char text[200];
    // These four are the tools whose result depends on both the start and the current point. A new
    // tool of that kind needs adding here as well as in the switch, or its extent is not shown.
    const bool span = st.drag_tool == TOOL_LINES || st.drag_tool == TOOL_ARCS ||
                      st.drag_tool == TOOL_RECTS || st.drag_tool == TOOL_ELLIPSES;
    // The extent counts both end pixels and ignores the drag's direction: from x 7 back to x 3
    // gives abs(3 - 7) + 1 = 5, and a click without movement gives 1 x 1.
    if (span)
        std::snprintf(text, sizeof text, "%s from  %d,%d  to  %d,%d   w:%d h:%d", word, st.start_x,
                      st.start_y, st.cur_x, st.cur_y, std::abs(st.cur_x - st.start_x) + 1,
                      std::abs(st.cur_y - st.start_y) + 1);
    else
        std::snprintf(text, sizeof text, "%s %d,%d", word, st.cur_x, st.cur_y);
    // A right-click hint follows every text; any nonzero drag_tool, even one without a word of its
    // own above, selects the abort wording.
    return std::string(text) +
           (st.drag_tool ? "  (right-click to abort)" : "  (right-click to pickup color)");
}

// The commands menu by menu, in the menus' order. The status texts say the keys that work
// (Alt+S draws arcs, Alt+A fills, Ctrl+H mirrors, Ctrl+M removes the border).
namespace {

// The File menu.
std::vector<BmeCommand> file_menu_commands()
{
    // The recent files, ids 170 to 177, have no rows here, since their texts depend on the stored
    // paths; bme_menu_help builds them itself.
    return {
        {.id = 110, .label = "&New", .shortcut = "Ctrl+N", .status = "Creates a new bitmap"},
        {.id = 120,
         .label = "&Open...",
         .shortcut = "Ctrl+O",
         .status = "Opens an existing bitmap"},
        {.id = 130,
         .label = "Import Fon&t...",
         .shortcut = "Ctrl+T",
         .status = "Import a TrueType Font"},
        {.id = 140, .label = "&Save", .shortcut = "Ctrl+S", .status = "Saves the bitmap"},
        {.id = 150,
         .label = "Save &As...",
         .shortcut = "Shift+Ctrl+S",
         .status = "Saves the bitmap under a different name"},
        {.id = 160,
         .label = "&Export...",
         .shortcut = "Ctrl+E",
         .status = "Export monochrome bitmap as C-Headerfile"},
        {.id = 180, .label = "E&xit", .shortcut = "Alt+F4", .status = "Quits this application"},
    };
}

// The Edit menu.
std::vector<BmeCommand> edit_menu_commands()
{
    // Odd ids from 241 to 244 decrease and even ones increase, so the rows are not in id order.
    // bme_command_find compares ids, so it does not depend on the order.
    return {
        {.id = 210, .label = "&Undo", .shortcut = "Ctrl+Z", .status = "Undo last action"},
        {.id = 215, .label = "&Redo", .shortcut = "Ctrl+R", .status = "Undo last UNDO action"},
        {.id = 220, .label = "&Copy", .shortcut = "Ctrl+C", .status = "Copy bitmap to clipboard"},
        {.id = 230,
         .label = "&Paste",
         .shortcut = "Ctrl+V",
         .status = "Paste actual character from clipboard"},
        {.id = 235,
         .label = "Res&ize",
         .shortcut = "Ctrl+P",
         .status = "Change the size of zhe bitmap Ctrl+'P'"},
        {.id = 236,
         .label = "Re&move Border",
         .shortcut = "Ctrl+M",
         .status = "Remove unused Border with same color Ctrl+'M'"},
        {.id = 242,
         .label = "Increase &Width",
         .shortcut = "Ctrl+Right",
         .status = "Increase the width of the bitmap"},
        {.id = 244,
         .label = "Increase &Height",
         .shortcut = "Ctrl+Down",
         .status = "Increase the height of the bitmap"},
        {.id = 241,
         .label = "Decrease W&idth",
         .shortcut = "Ctrl+Left",
         .status = "Decrease the width of the bitmap"},
        {.id = 243,
         .label = "Decrease Hei&ght",
         .shortcut = "Ctrl+Up",
         .status = "Decrease the height of the bitmap"},
    };
}

// The Tool menu and the toolbar: colours and drawing tools.
std::vector<BmeCommand> tool_menu_commands()
{
    // Only the ids 311 to 313 and 341 to 347 have rows. The ids ten higher, 321 to 323 and 351 to
    // 357, borrow these texts through bme_menu_help and are not found by bme_command_find.
    return {
        {.id = 311,
         .label = "&Black Color",
         .shortcut = "Alt+B",
         .status = "select black color  'ALT+B'"},
        {.id = 312,
         .label = "&White Color",
         .shortcut = "Alt+W",
         .status = "select white color  'ALT+W'"},
        {.id = 313,
         .label = "&Invers Color",
         .shortcut = "Alt+I",
         .status = "select invers startpoint color  'ALT+I'"},
        {.id = 341, .label = "Draw &Dots", .shortcut = "Alt+D", .status = "draw dots  'ALT+D'"},
        {.id = 342, .label = "Draw &Lines", .shortcut = "Alt+L", .status = "draw lines  'ALT+L'"},
        {.id = 343,
         .label = "Draw Arc&s",
         .shortcut = "Alt+S",
         .status = "draw arcs 'ALT+S' (change arc)"},
        {.id = 344,
         .label = "Draw &Rectangles",
         .shortcut = "Alt+R",
         .status = "draw rectangles  'ALT+R' (toggle solid)"},
        {.id = 345,
         .label = "Draw &Circles",
         .shortcut = "Alt+C",
         .status = "draw circles  'ALT+C' (toggle solid)"},
        {.id = 346, .label = "Fill &Area", .shortcut = "Alt+A", .status = "fills an area  'ALT+A'"},
        {.id = 347, .label = "Place &Text", .shortcut = "Alt+T", .status = "place a text  'ALT+T'"},
    };
}

// The Bitmap menu: operations on the whole picture.
std::vector<BmeCommand> bitmap_menu_commands()
{
    // Of these only Invert, 421, has a rule in bme_command_enabled; the others stay enabled at
    // every colour depth.
    return {
        {.id = 420,
         .label = "&Clear ",
         .shortcut = "Ctrl+Del",
         .status = "clears the bitmap  Ctrl+'DEL'"},
        {.id = 421,
         .label = "&Invert",
         .shortcut = "Ctrl+I",
         .status = "inverts the bitmap  Ctrl+'I'"},
        {.id = 422,
         .label = "&Bold",
         .shortcut = "Ctrl+B",
         .status = "make an bold bitmap  Ctrl+'B'"},
        {.id = 423,
         .label = "&Outline",
         .shortcut = "Ctrl+L",
         .status = "make an outline bitmap  Ctrl+'L'"},
        {.id = 424, .label = "&Fill", .shortcut = "Ctrl+F", .status = "fills the bitmap  Ctrl+'F'"},
        {.id = 425,
         .label = "&Unfill",
         .shortcut = "Ctrl+U",
         .status = "unfills the bitmap  Ctrl+'U'"},
        {.id = 426,
         .label = "&Horizontal Mirror",
         .shortcut = "Ctrl+H",
         .status = "X-axis mirror  Ctrl+'H'"},
        {.id = 427,
         .label = "&Vertical Mirror",
         .shortcut = "Ctrl+Y",
         .status = "Y-axis mirror  Ctrl+'Y'"},
        {.id = 428,
         .label = "&Rotate",
         .shortcut = "Ctrl+D",
         .status = "rotates the bitmap  Ctrl+'D'"},
    };
}

// The Bitmap menu's "Change Colordepth" popup (no status texts).
std::vector<BmeCommand> depth_menu_commands()
{
    // A null status is allowed: bme_menu_help turns it into an empty text. Code that reads status
    // straight from a row has to test it first.
    return {
        {.id = 431, .label = "&black and white (1-bit)", .shortcut = "", .status = nullptr},
        {.id = 437,
         .label = "16-Colors (4-bit, palette-1&6bit)",
         .shortcut = "",
         .status = nullptr},
        {.id = 438,
         .label = "16-Colors (&4-bit, palette 24-bit)",
         .shortcut = "",
         .status = nullptr},
        {.id = 439,
         .label = "256-Colors (&8-bit, palette 16-bit)",
         .shortcut = "",
         .status = nullptr},
        {.id = 440,
         .label = "256-Colors (8-bit, palette &24-bit)",
         .shortcut = "",
         .status = nullptr},
        {.id = 442, .label = "&Hi-Color (16-bit)", .shortcut = "", .status = nullptr},
        {.id = 441, .label = "Hi-Color (16-bit, &dithern)", .shortcut = "", .status = nullptr},
        {.id = 443, .label = "&True-Color (24-bit)", .shortcut = "", .status = nullptr},
        {.id = 433, .label = "4-Gr&ayscale (2-bit)", .shortcut = "", .status = nullptr},
        {.id = 432, .label = "4-Grayscale (2-bit, d&ithern)", .shortcut = "", .status = nullptr},
        {.id = 435, .label = "16-G&rayscale (4-bit)", .shortcut = "", .status = nullptr},
        {.id = 434, .label = "&16-Grayscale (4-bit, dithern)", .shortcut = "", .status = nullptr},
        {.id = 436, .label = "&Grayscale", .shortcut = "", .status = nullptr},
        {.id = 444, .label = "&minimize palette", .shortcut = "", .status = nullptr},
    };
}

// The Bitmap menu's scrolls.
std::vector<BmeCommand> scroll_commands()
{
    // Shift with an arrow scrolls, while Ctrl with the same arrow changes the size in the Edit
    // menu, so the modifier is all that tells the two shortcuts apart.
    return {
        {.id = 450,
         .label = "Scroll Left",
         .shortcut = "Shift+Left",
         .status = "Scrolls the bitmap to left side"},
        {.id = 451,
         .label = "Scroll Right",
         .shortcut = "Shift+Right",
         .status = "Scrolls the bitmap to right side"},
        {.id = 452,
         .label = "Scroll Up",
         .shortcut = "Shift+Up",
         .status = "Scrolls the bitmap upwards"},
        {.id = 453,
         .label = "Scroll Down",
         .shortcut = "Shift+Down",
         .status = "Scrolls the bitmap downwards"},
    };
}

// The Help menu.
std::vector<BmeCommand> help_menu_commands()
{
    // Help can be disabled through help_present; About has no such rule and no shortcut, which the
    // empty string marks.
    return {
        {.id = 510, .label = "&Help...", .shortcut = "F1", .status = "Open PixelForger Help"},
        {.id = 520, .label = "&About...", .shortcut = "", .status = "About this application"},
    };
}

}  // namespace

// Joins the per-menu lists into one table on the first call and returns that same table
// afterwards. Nothing changes it later, so references and row pointers taken from it stay good
// while the program runs.
const std::vector<BmeCommand>& bme_commands()
{
    static const std::vector<BmeCommand> table = [] {
        std::vector<BmeCommand> all;
        // The order of this list is the order of the whole table; a new menu's function has to be
        // added here or its commands are not found.
        for (auto part :
             {file_menu_commands, edit_menu_commands, tool_menu_commands, bitmap_menu_commands,
              depth_menu_commands, scroll_commands, help_menu_commands}) {
            const std::vector<BmeCommand> commands = part();
            all.insert(all.end(), commands.begin(), commands.end());
        }
        return all;
    }();
    return table;
}

// Returns the first row with the id, or null for ids without a row, such as 170 or 321. The
// pointer belongs to the static table and must not be freed.
const BmeCommand* bme_command_find(int id)
{
    for (const BmeCommand& c : bme_commands())
        if (c.id == id)
            return &c;
    return nullptr;
}

std::string bme_menu_help(const PixelForgeShell& sh, int id)
{
    // Toolbar ids are brought down to the ids that have rows before any lookup: 322 becomes 312,
    // and 355 becomes 345 by the next test.
    if (id >= 321 && id <= 323)
        id -= 10;
    if (id >= 351 && id <= 357)
        id -= 10;
    // Recent entries are handled before the table search, which has no rows for them. An unused
    // entry gives an empty text rather than a message with an empty name.
    if (id >= PF_RECENT_FIRST_ID && id < PF_RECENT_FIRST_ID + PF_RECENT) {
        const std::string& path = sh.recent.paths[size_t(id - PF_RECENT_FIRST_ID)];
        return path.empty() ? "" : "Load File: '" + path + "'";
    }
    const BmeCommand* c = bme_command_find(id);
    // Both tests are needed: an unknown id gives a null row, and the colour depth rows have a null
    // status, from which a std::string must not be built.
    return c && c->status ? c->status : "";
}

// Decides from the current state alone and changes nothing, so the answer has to be asked for
// again after an edit, an undo or a change of depth.
bool bme_command_enabled(const PixelForgeShell& sh, const PixelForgeState& st, int id)
{
    const int bpp = st.bpp, pf = st.palette_format;
    switch (id) {
    // Export needs a 1-bit picture with neither side above 255: 255 x 255 is accepted, 256 x 10 is
    // not.
    case 160: return bpp == 1 && st.width <= 255 && st.height <= 255;
    case 140: return st.changes > 0;
    // State 0 is the oldest one that can be reached, so there is nothing to undo at it; redo is
    // possible only while the index lies below the newest state.
    case 210: return st.undo_index > 0;
    case 215: return st.undo_index < st.undo_newest;
    // Both id sets of the three colours share the rule of Invert: they work on 1-bit pictures
    // only.
    case 311:
    case 312:
    case 313:
    case 321:
    case 322:
    case 323:
    case 421: return bpp == 1;
    case 431: return bpp != 1;
    // A depth is offered unless the picture already has it, palette format included: a 4-bit
    // picture with a 24-bit palette disables 438 but leaves 437 enabled.
    case 437: return !(bpp == 4 && pf == 16);
    case 438: return !(bpp == 4 && pf == 24);
    case 439: return !(bpp == 8 && pf == 16);
    case 440: return !(bpp == 8 && pf == 24);
    // The dithered and the plain conversion lead to the same depth, so both go off together at 16
    // bits.
    case 441:
    case 442: return bpp != 16;
    case 443: return bpp != 24;
    // Here the depth does not tell whether a picture is already grey, so these stay enabled for
    // anything but 1-bit, even at 4 bits.
    case 432:
    case 433:
    case 434:
    case 435: return bpp != 1;
    case 436: return bpp > 4;
    case 444: return bpp != 1;
    case 510: return sh.help_present != -1;
    // Also covers ids without a row in the table, such as the recent files.
    default: return true;
    }
}
