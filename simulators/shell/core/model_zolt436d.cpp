// The Zolt436-D program: its menus, LCD variants, module picture and output-port panel.
#include "shell/core/sim_models.h"

namespace {

using A = ShellAction;

// Each row gives the submenu path, id, text, shortcut, action, the action's value and whether the
// item is checkable; the last is true for items that hold a state, such as zoom, and false for
// one-time actions and separators. Baud values are positions in the list, not rates: 19200 is
// value 4. The ids are this program's own: 230 is ShowWindow here but the I/O port panel in the
// LOM menus, so shared LOM parts cannot simply be mixed in.
constexpr ShellMenuItem MENU[] = {
    {"&File/&Reset", 110, "&PowerOn", "Ctrl+R", A::Reset, 0, false},
    {"&File/&Reset", 111, "&Hardware", "", A::Reset, 1, false},
    {"&File/&Reset", 112, "&Watchdog", "", A::Reset, 2, false},
    {"&File/&Reset", 113, "&BrwonOut", "", A::Reset, 3, false},
    {"&File", 130, "&Demo", "", A::Demo, 0, false},
    {"&File", 140, "&Open", "Ctrl+O", A::Open, 0, false},
    {"&File", 150, "&BMP->Clipboard", "Ctrl+C", A::Clipboard, 0, false},
    {"&File", 160, "LCD &Terminal", "Ctrl+T", A::Terminal, 0, false},
    {"&File", 0, "", "", A::Separator, 0, false},
    {"&File", 170, "E&xit", "Alt+F4", A::Exit, 0, false},
    {"&View", 210, "&Normal", "Ctrl+1", A::Zoom, 1, true},
    {"&View", 211, "Zoom &2x", "Ctrl+2", A::Zoom, 2, true},
    {"&View", 212, "Zoom &3x", "Ctrl+3", A::Zoom, 3, true},
    {"&View", 0, "", "", A::Separator, 0, false},
    {"&View", 220, "Vertical 90 &degree", "Ctrl+D", A::Turn, 0, true},
    {"&View", 230, "Show &Window", "Ctrl+W", A::ShowWindow, 0, true},
    {"&View", 240, "Always &On Top", "Ctrl+A", A::OnTop, 0, true},
    {"&View", 250, "Out &Ports", "Ctrl+Y", A::Panel, int(ShellPanelKind::OutPorts), true},
    {"&View", 0, "", "", A::Separator, 0, false},
    {"&View", 270, "Zolt436B-DLW", "Ctrl+B", A::Variant, 0, true},
    {"&View", 271, "Zolt436J-DLW", "Ctrl+J", A::Variant, 1, true},
    {"&View", 272, "Zolt436J-DLA", "Ctrl+M", A::Variant, 2, true},
    {"&View", 273, "Zolt436-D-Custom", "Ctrl+U", A::Variant, 3, true},
    {"&Options/&COM", 310, "&None", "", A::Com, 0, true},
    {"&Options/&COM", 311, "COM&1", "", A::Com, 1, true},
    {"&Options/&COM", 312, "COM&2", "", A::Com, 2, true},
    {"&Options/&COM", 313, "COM&3", "", A::Com, 3, true},
    {"&Options/&COM", 314, "COM&4", "", A::Com, 4, true},
    {"&Options/&COM", 315, "COM&5", "", A::Com, 5, true},
    {"&Options/&COM", 316, "COM&6", "", A::Com, 6, true},
    {"&Options/&COM", 317, "COM&7", "", A::Com, 7, true},
    {"&Options/&COM", 318, "COM&8", "", A::Com, 8, true},
    {"&Options/&Baudrate", 320, "  &1200", "", A::Baud, 0, true},
    {"&Options/&Baudrate", 321, "  &2400", "", A::Baud, 1, true},
    {"&Options/&Baudrate", 322, "  &4800", "", A::Baud, 2, true},
    {"&Options/&Baudrate", 323, "  &9600", "", A::Baud, 3, true},
    {"&Options/&Baudrate", 324, " 1920&0", "", A::Baud, 4, true},
    {"&Options/&Baudrate", 325, " 3&8400", "", A::Baud, 5, true},
    {"&Options/&Baudrate", 326, " 5&7600", "", A::Baud, 6, true},
    {"&Options/&Baudrate", 327, "11&5200", "", A::Baud, 7, true},
    {"&Options", 330, "&Smallprotocol", "", A::SmallProtocol, 0, true},
    {"&Options", 340, "&Touch-Beep", "", A::TouchBeep, 0, true},
    {"&Help", 510, "&Overview", "Shift+F1", A::Help, 0, false},
    {"&Help", 520, "&About", "", A::About, 0, false},
};

// STN blue negative with white LEDs, FSTN positive with white LEDs, FSTN positive with amber
// LEDs, and the custom type.
constexpr ShellVariant VARIANTS[] = {
    {.type = {.type = 1, .polariser = 1, .backlight = 1}},
    {.type = {.type = 0, .polariser = 0, .backlight = 1}},
    {.type = {.type = 0, .polariser = 0, .backlight = 5}},
    {.type = {}},
};

// The only panel, opened by item 250, whose value is the same OutPorts kind. It has seven lamps,
// and leds_complement is true, unlike on the port panels of the LOM programs.
constexpr ShellPanel PANELS[] = {
    {.kind = ShellPanelKind::OutPorts, .caption = "OUT-Ports", .leds = 7, .leds_complement = true},
};

ModulePicture picture()
{
    ModulePicture p = module_picture_zolt436();
    // 128 is the display's height in pixels, written out here, whereas the LOM programs read it
    // from model_row. It has to agree with the height of the model named in DESCRIPTION.
    module_picture_analyse(p, 128);
    return p;
}

// Several fields have to agree with MENU: zoom_max with the zoom values 1 to 3, and
// first_variant_item with the id of the variant of value 0, so that 270 + 2 is the Zolt436J-DLA,
// entry 2 of VARIANTS. This menu also has the Turn and ShowWindow items, which the LOM menus lack.
const SimDescription DESCRIPTION = {
    .model = SIM_ZOLT436_D,
    .menu = MENU,
    .variants = VARIANTS,
    .first_variant_item = 270,
    .picture = picture,
    .turnable = true,
    .outline = true,
    .zoom_max = 3,
    .panels = PANELS,
    .backlight_control = ShellBacklightControl::Slider,
    .open_filter = "Eeprom Files (*.eep);;Picture Files (*.bmp *.blh);;All files (*)",
    .colour_overrides = {},
    .about = "Emulates the Zolt436-D display module: 240 x 128 pixels, stored macros, touch "
             "areas.",
    .front_moves_window = true,
    .move_cursor = true,
};

}  // namespace

// The one description shared by the program's main and the redraw benchmark, which takes its
// picture and zoom limit from it.
const SimDescription& sim_desc_zolt436d()
{
    return DESCRIPTION;
}
