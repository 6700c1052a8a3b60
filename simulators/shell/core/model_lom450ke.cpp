// The LOM450K-E program: its menu (reset causes, no LCD variants, the analog-input panel, the
// touch beep), its front and its panels. Its colours come from the module's palette.
#include "shell/core/lom_menus.h"
#include "shell/core/sim_models.h"

namespace {

using A = ShellAction;

// The item's value is the panel kind, which has to appear in PANELS below as well.
constexpr ShellMenuItem ANALOG_IN[] = {
    {"&View", 250, "&Analog In", "", A::Panel, int(ShellPanelKind::AnalogIn), true},
};
// Has the same action and text as LOM_MENU_TOUCH_BEEP but id 3 instead of 330, so the shared part
// cannot be used here.
constexpr ShellMenuItem TOUCH_BEEP[] = {
    {"&Options", 3, "&Touch-Beep", "", A::TouchBeep, 0, true},
};
// No variant part is joined in, in line with the empty variants list of the description.
constexpr auto MENU =
    lom_menu_join(LOM_MENU_RESETS, LOM_MENU_FILE, LOM_MENU_ZOOMS, LOM_MENU_PANELS, ANALOG_IN,
                  LOM_MENU_DOTMATRIX, LOM_MENU_LINK, TOUCH_BEEP, LOM_MENU_HELP);

constexpr ShellPanel PANELS[] = {
    {.kind = ShellPanelKind::IoPorts, .caption = "IO-Ports", .leds = 8, .leds_complement = false},
    LOM450_KEYBOARD_PANEL,
    {.kind = ShellPanelKind::Dotmatrix,
     .caption = "Dotmatrix HD44780",
     .leds = 0,
     .leds_complement = false},
    {.kind = ShellPanelKind::AnalogIn, .caption = "Analog-In", .leds = 0, .leds_complement = false},
};

ModulePicture front()
{
    ModulePicture p = module_picture_lom436(SIM_LOM450K_E);
    module_picture_analyse(p, model_row(SIM_LOM450K_E).height);
    // border_slot is an index into the palette, so this replaces one colour and leaves the other
    // entries of the finished picture as they are.
    p.palette[size_t(p.border_slot)] = 0x202428;  // the dark glass of a colour panel
    return p;
}

// With no variants, first_variant_item has no menu item to point to: 270 does not occur in MENU.
// The empty colour_overrides leave the LCD colour table unchanged.
const SimDescription LOM450KE{
    .model = SIM_LOM450K_E,
    .menu = MENU,
    .variants = {},
    .first_variant_item = 270,
    .picture = front,
    .turnable = false,
    .outline = false,
    .zoom_max = 2,
    .panels = PANELS,
    .backlight_control = ShellBacklightControl::OnOff,
    .open_filter = "Data Flash Files (*.df);;Picture Files (*.bmp *.bh7);;All files (*)",
    .colour_overrides = {},
    .about = "Emulates the LOM450K-E display module: 320 x 240 pixels in 256 colours, stored "
             "macros and processes, touch areas, two analog inputs.",
    .right_button_feeds_command_line = true,
};

}  // namespace

const SimDescription& sim_desc_lom450ke()
{
    return LOM450KE;
}
