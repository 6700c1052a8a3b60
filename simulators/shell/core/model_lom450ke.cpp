// The LOM450K-E program: its menu (reset causes, no LCD variants, the analog-input panel, the
// touch beep), its front and its panels. Its colours come from the module's palette.
#include "simshellcore/sim_models.h"

namespace {

using A = ShellAction;

constexpr ShellMenuItem MENU[] = {
    {"&File/&Reset", 110, "&PowerOn", "", A::Reset, 0, false},
    {"&File/&Reset", 111, "&Hardware", "", A::Reset, 1, false},
    {"&File/&Reset", 112, "&Watchdog", "", A::Reset, 2, false},
    {"&File", 130, "&Demo", "", A::Demo, 0, false},
    {"&File", 140, "&Open", "Ctrl+O", A::Open, 0, false},
    {"&File", 150, "&BMP->Clipboard", "Ctrl+C", A::Clipboard, 0, false},
    {"&File", 160, "LCD &Terminal", "", A::Terminal, 0, false},
    {"&File", 0, "", "", A::Separator, 0, false},
    {"&File", 170, "E&xit", "Alt+F4", A::Exit, 0, false},
    {"&View", 210, "&Normal", "Ctrl+1", A::Zoom, 1, true},
    {"&View", 211, "&Zoom", "Ctrl+2", A::Zoom, 2, true},
    {"&View", 0, "", "", A::Separator, 0, false},
    {"&View", 220, "Always &On Top", "", A::OnTop, 0, true},
    {"&View", 230, "I/O &Ports", "", A::Panel, int(ShellPanelKind::IoPorts), true},
    {"&View", 240, "&Keyboard", "", A::Panel, int(ShellPanelKind::Keyboard), true},
    {"&View", 250, "&Analog In", "", A::Panel, int(ShellPanelKind::AnalogIn), true},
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
    {"&Options", 3, "&Touch-Beep", "", A::TouchBeep, 0, true},
    {"&Help", 510, "&Overview", "Shift+F1", A::Help, 0, false},
    {"&Help", 520, "&About", "", A::About, 0, false},
};

constexpr ShellPanel PANELS[] = {
    {.kind = ShellPanelKind::IoPorts, .caption = "IO-Ports", .leds = 8, .leds_complement = false},
    {.kind = ShellPanelKind::Keyboard, .caption = "Keyboard", .leds = 0, .leds_complement = false},
    {.kind = ShellPanelKind::AnalogIn, .caption = "Analog-In", .leds = 0, .leds_complement = false},
};

ModulePicture front()
{
    ModulePicture p = module_picture_lom436(SIM_LOM450K_E);
    module_picture_analyse(p, model_row(SIM_LOM450K_E).height);
    p.palette[size_t(p.border_slot)] = 0x202428;  // the dark glass of a colour panel
    return p;
}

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
