// The six programs of the LOM436 family: one menu (with each member's LCD variants), the
// member's front, the I/O port and keyboard panels, the custom dialog's backlight buttons.
#include "shell/core/lom_menus.h"
#include "shell/core/sim_models.h"

#include <array>
#include <iterator>

namespace {

using A = ShellAction;

// This family has one reset cause, directly in the File menu, instead of the three-item submenu of
// LOM_MENU_RESETS. It keeps id 110 and value 0, the same as PowerOn there.
constexpr ShellMenuItem RESET[] = {{"&File", 110, "&Reset", "", A::Reset, 0, false}};
// The shared LOM_MENU_ZOOMS stops at 2; these go up to the zoom_max of 3 that member() sets.
constexpr ShellMenuItem ZOOMS[] = {
    {"&View", 210, "&Normal", "Ctrl+1", A::Zoom, 1, true},
    {"&View", 211, "Zoom &2x", "Ctrl+2", A::Zoom, 2, true},
    {"&View", 212, "Zoom &3x", "Ctrl+3", A::Zoom, 3, true},
};

// The menu with a member's variant items between the View items and the options.
template <size_t N> constexpr auto menu_with(const ShellMenuItem (&variants)[N])
{
    // The order of the arguments is the order of the items in the menu. The array's size is the
    // sum of the parts, worked out at compile time: with four variants 1 + 6 + 3 + 5 + 4 + 17 + 1
    // + 2 = 39 items, with the two of the LOM412-B 37.
    return lom_menu_join(RESET, LOM_MENU_FILE, ZOOMS, LOM_MENU_PANELS, variants, LOM_MENU_LINK,
                         LOM_MENU_TOUCH_BEEP, LOM_MENU_HELP);
}

// LCD types: STN blue negative with a CFL or white LEDs, STN blue positive with yellow/green
// LEDs, FSTN positive with white LEDs.
constexpr LcdType STN_NEG_CFL{.type = 1, .polariser = 1, .backlight = 0};
constexpr LcdType STN_NEG_LW{.type = 1, .polariser = 1, .backlight = 1};
constexpr LcdType STN_POS_LED{.type = 1, .polariser = 0, .backlight = 2};
constexpr LcdType FSTN_POS_LW{.type = 0, .polariser = 0, .backlight = 1};

// The order of each list must match the values of the member's variant items: value 1 in
// VARIANTS_436D is LOM436-DLW, and entry 1 here is STN_NEG_LW. The empty entry stands for the
// custom type and comes last, as the Custom item does. Reordering one side alone would give an
// item the wrong LCD.
constexpr ShellVariant FOUR[] = {{STN_NEG_CFL}, {STN_NEG_LW}, {STN_POS_LED}, {}};
constexpr ShellVariant LW_LED[] = {{STN_NEG_LW}, {STN_POS_LED}, {}};
constexpr ShellVariant LW_FSTN[] = {{STN_NEG_LW}, {FSTN_POS_LW}, {}};
constexpr ShellVariant LED_ONLY[] = {{STN_POS_LED}, {}};

// An item's id is the member's first variant id plus its value, here 270 + 0 to 270 + 3. The
// description carries that first id as first_variant_item, so both must change together.
constexpr ShellMenuItem VARIANTS_436D[] = {
    {"&View", 270, "LOM436-D&C", "", A::Variant, 0, true},
    {"&View", 271, "LOM436-DL&W", "", A::Variant, 1, true},
    {"&View", 272, "LOM436-D&LED", "", A::Variant, 2, true},
    {"&View", 273, "LOM436-Cus&tom", "", A::Variant, 3, true},
};
// Kept as a named constant because member() takes the menu as a span, which owns nothing; the
// joined items need storage that lasts as long as the program.
constexpr auto MENU_436D = menu_with(VARIANTS_436D);
constexpr ShellMenuItem VARIANTS_436C[] = {
    {"&View", 270, "LOM436-C&C", "", A::Variant, 0, true},
    {"&View", 271, "LOM436-CL&W", "", A::Variant, 1, true},
    {"&View", 272, "LOM436-C&LED", "", A::Variant, 2, true},
    {"&View", 273, "LOM436-Cus&tom", "", A::Variant, 3, true},
};
constexpr auto MENU_436C = menu_with(VARIANTS_436C);
constexpr ShellMenuItem VARIANTS_422D[] = {
    {"&View", 270, "LOM422-D&C", "", A::Variant, 0, true},
    {"&View", 271, "LOM422-DL&W", "", A::Variant, 1, true},
    {"&View", 272, "LOM422-D&LED", "", A::Variant, 2, true},
    {"&View", 273, "LOM422-Cus&tom", "", A::Variant, 3, true},
};
constexpr auto MENU_422D = menu_with(VARIANTS_422D);
// There is no CFL variant, so the ids begin at 271 while the values still begin at 0: 272 has
// value 1, which is STN_POS_LED in LW_LED.
constexpr ShellMenuItem VARIANTS_422C[] = {
    {"&View", 271, "LOM422-CL&W", "", A::Variant, 0, true},
    {"&View", 272, "LOM422-C&LED", "", A::Variant, 1, true},
    {"&View", 273, "LOM422-Cus&tom", "", A::Variant, 2, true},
};
constexpr auto MENU_422C = menu_with(VARIANTS_422C);
constexpr ShellMenuItem VARIANTS_416C[] = {
    {"&View", 271, "LOM416-CL&W", "", A::Variant, 0, true},
    {"&View", 272, "LOM416&J-CLW", "", A::Variant, 1, true},
    {"&View", 273, "LOM416-Cus&tom", "", A::Variant, 2, true},
};
constexpr auto MENU_416C = menu_with(VARIANTS_416C);
constexpr ShellMenuItem VARIANTS_412B[] = {
    {"&View", 272, "LOM412-B&LED", "", A::Variant, 0, true},
    {"&View", 273, "LOM412-Cus&tom", "", A::Variant, 1, true},
};
constexpr auto MENU_412B = menu_with(VARIANTS_412B);

constexpr ShellPanel PANELS_OPTION_BOARD[] = {
    {.kind = ShellPanelKind::IoPorts,
     .caption = "IO-Ports (QV IOX-8P8Q)",
     .leds = 8,
     .leds_complement = false},
    LOM436_KEYBOARD_PANEL,
};
constexpr ShellPanel PANELS[] = {
    {.kind = ShellPanelKind::IoPorts, .caption = "IO-Ports", .leds = 8, .leds_complement = false},
    LOM436_KEYBOARD_PANEL,
};
// The LOM412-B's port panel has five lamps instead of eight; the keyboard panel is the same.
constexpr ShellPanel PANELS_5BIT[] = {
    {.kind = ShellPanelKind::IoPorts, .caption = "IO-Ports", .leds = 5, .leds_complement = false},
    LOM436_KEYBOARD_PANEL,
};

// Where the family's colours differ from the table: the clear pixel and the border without
// backlight on the FSTN records, and a deeper set pixel on STN yellow/green negative red.
constexpr LcdOverride COLOURS[] = {
    {0, 5, 0xA6A6AF}, {0, 8, 0xAFAFB6}, {1, 5, 0xA6A6AF},  {1, 8, 0xAFAFB6}, {2, 5, 0xA1A1AC},
    {2, 8, 0xACACB6}, {3, 5, 0xA1A1AC}, {3, 8, 0xACACB6},  {4, 5, 0xA1A1AC}, {4, 8, 0xACACB6},
    {5, 5, 0xA1A1AC}, {5, 8, 0xACACB6}, {22, 0, 0x211CC9},
};

constexpr const char* FILTER = "Eeprom Files (*.eep);;Picture Files (*.bmp *.blh);;All files (*)";

// The description's picture member is a plain function pointer without arguments, so the model id
// has to be a template argument. Each member of the family gets its own instance, and the picture
// is built only when that function is called.
template <SimModelId ID> ModulePicture front()
{
    ModulePicture p = module_picture_lom436(ID);
    // The height comes from the model's own row, so one template serves displays of different
    // heights.
    module_picture_analyse(p, model_row(ID).height);
    return p;
}

// Holds what the six members have in common: no turning, no outline, zoom up to 3, the file filter
// and the colour overrides. A change to one of these reaches all six programs; what differs
// between members comes in as a parameter.
constexpr SimDescription member(SimModelId id, std::span<const ShellMenuItem> menu,
                                std::span<const ShellVariant> variants, int first_item,
                                ModulePicture (*picture)(), std::span<const ShellPanel> panels,
                                ShellBacklightControl backlight, const char* about)
{
    return SimDescription{
        .model = id,
        .menu = menu,
        .variants = variants,
        .first_variant_item = first_item,
        .picture = picture,
        .turnable = false,
        .outline = false,
        .zoom_max = 3,
        .panels = panels,
        .backlight_control = backlight,
        .open_filter = FILTER,
        .colour_overrides = COLOURS,
        .about = about,
        .front_moves_window = true,
    };
}

const SimDescription LOM436D =
    member(SIM_LOM436_D, MENU_436D, FOUR, 270, front<SIM_LOM436_D>, PANELS_OPTION_BOARD,
           ShellBacklightControl::OnOff,
           "Emulates the LOM436-D display module: 240 x 128 pixels, stored macros, a key grid.");
const SimDescription LOM436C =
    member(SIM_LOM436_C, MENU_436C, FOUR, 270, front<SIM_LOM436_C>, PANELS_OPTION_BOARD,
           ShellBacklightControl::OnOff,
           "Emulates the LOM436-C display module: 240 x 64 pixels, stored macros, a key grid.");
// The one member with the OnOffOut8 backlight control. Its first variant id is 271, to go with
// VARIANTS_422C and the three entries of LW_LED.
const SimDescription LOM422C =
    member(SIM_LOM422_C, MENU_422C, LW_LED, 271, front<SIM_LOM422_C>, PANELS,
           ShellBacklightControl::OnOffOut8,
           "Emulates the LOM422-C display module: 160 x 80 pixels, stored macros, a key grid.");
const SimDescription LOM422D = member(
    SIM_LOM422_D, MENU_422D, FOUR, 270, front<SIM_LOM422_D>, PANELS, ShellBacklightControl::OnOff,
    "Emulates the LOM422-D display module: 160 x 128 pixels, stored macros, a key grid.");
const SimDescription LOM416C =
    member(SIM_LOM416_C, MENU_416C, LW_FSTN, 271, front<SIM_LOM416_C>, PANELS,
           ShellBacklightControl::OnOff,
           "Emulates the LOM416-C display module: 128 x 64 pixels, stored macros, a key grid.");
const SimDescription LOM412B =
    member(SIM_LOM412_B, MENU_412B, LED_ONLY, 272, front<SIM_LOM412_B>, PANELS_5BIT,
           ShellBacklightControl::OnOff,
           "Emulates the LOM412-B display module: 120 x 32 pixels, stored macros, a key grid.");

}  // namespace

// The reference is to a constant that lives as long as the program, so callers may keep it.
// SIM_LOM436_D has no case of its own: it and any id outside the family get the LOM436-D
// description, without an error.
const SimDescription& sim_desc_lom436(SimModelId id)
{
    switch (id) {
    case SIM_LOM436_C: return LOM436C;
    case SIM_LOM422_C: return LOM422C;
    case SIM_LOM422_D: return LOM422D;
    case SIM_LOM416_C: return LOM416C;
    case SIM_LOM412_B: return LOM412B;
    default: return LOM436D;
    }
}
