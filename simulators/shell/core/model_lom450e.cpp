// The LOM450-E program: its menu (the Reset submenu, zoom 1 and 2, the LCD variants), its front,
// the I/O port and keyboard panels and the custom dialog's OFF/ON/Half buttons.
#include "shell/core/lom_menus.h"
#include "shell/core/sim_models.h"

namespace {

using A = ShellAction;

constexpr ShellMenuItem VARIANT_ITEMS[] = {
    {"&View", 270, "LOM450-E&C", "", A::Variant, 0, true},
    {"&View", 271, "LOM450-EL&W", "", A::Variant, 1, true},
    {"&View", 272, "LOM450-E&LED", "", A::Variant, 2, true},
    {"&View", 273, "LOM450-Cus&tom", "", A::Variant, 3, true},
};
constexpr auto MENU = lom_menu_join(LOM_MENU_RESETS, LOM_MENU_FILE, LOM_MENU_ZOOMS, LOM_MENU_PANELS,
                                    LOM_MENU_DOTMATRIX, VARIANT_ITEMS, LOM_MENU_LINK,
                                    LOM_MENU_TOUCH_BEEP, LOM_MENU_HELP);

// STN blue negative with a CFL, FSTN positive with white LEDs, STN blue positive with
// yellow/green LEDs, custom.
constexpr ShellVariant VARIANTS[] = {
    {{.type = 1, .polariser = 1, .backlight = 0}},
    {{.type = 0, .polariser = 0, .backlight = 1}},
    {{.type = 1, .polariser = 0, .backlight = 2}},
    {},
};

constexpr ShellPanel PANELS[] = {
    {.kind = ShellPanelKind::IoPorts, .caption = "IO-Ports", .leds = 8, .leds_complement = false},
    LOM450_KEYBOARD_PANEL,
    {.kind = ShellPanelKind::Dotmatrix,
     .caption = "Dotmatrix HD44780",
     .leds = 0,
     .leds_complement = false},
};

// Where the LOM450-E's colours differ from the table: the clear pixel and the border without
// backlight on the FSTN records.
constexpr LcdOverride COLOURS[] = {
    {0, 5, 0xA6A6AF}, {0, 8, 0xAFAFB6}, {1, 5, 0xA6A6AF}, {1, 8, 0xAFAFB6},
    {2, 5, 0xA1A1AC}, {2, 8, 0xACACB6}, {3, 5, 0xA1A1AC}, {3, 8, 0xACACB6},
    {4, 5, 0xA1A1AC}, {4, 8, 0xACACB6}, {5, 5, 0xA1A1AC}, {5, 8, 0xACACB6},
};

ModulePicture front()
{
    ModulePicture p = module_picture_lom436(SIM_LOM450_E);
    module_picture_analyse(p, model_row(SIM_LOM450_E).height);
    return p;
}

const SimDescription DESCRIPTION = {
    .model = SIM_LOM450_E,
    .menu = MENU,
    .variants = VARIANTS,
    .first_variant_item = 270,
    .picture = front,
    .turnable = false,
    .outline = false,
    .zoom_max = 2,
    .panels = PANELS,
    .backlight_control = ShellBacklightControl::OnOffHalf,
    .open_filter = "Data Flash Files (*.df);;Picture Files (*.bmp *.bh7);;All files (*)",
    .colour_overrides = COLOURS,
    .about = "Emulates the LOM450-E display module: 320 x 240 pixels with a blink plane, stored "
             "macros, touch areas and a matrix keyboard.",
};

}  // namespace

const SimDescription& sim_desc_lom450e()
{
    return DESCRIPTION;
}
