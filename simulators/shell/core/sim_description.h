// What a simulator program is, as data: its model, its menus (command ids, texts, shortcuts and
// what each item does), its LCD variants, the module picture around the display, its zoom
// range, its panels, the controls of its custom LCD dialog, its open filter and the colours
// its LCD differs in. The Qt skeleton (simulators/shell) builds the program from one record;
// each model has its own (sim_models.h).
#pragma once

#include <cstdint>
#include <span>

#include "engine/model_table.h"
#include "shell/core/lcd_colours.h"
#include "shell/core/module_picture.h"

// What a menu item does; the item's parameter says which zoom, variant, port or rate.
enum class ShellAction : uint8_t {
    Separator,
    Reset,  // param: reset cause
    Demo,
    Open,
    Clipboard,
    Terminal,
    Exit,
    Zoom,  // param: 1..3
    Turn,  // the 90-degree view
    ShowWindow,
    OnTop,
    Panel,    // param: ShellPanelKind
    Variant,  // param: 0..3 (3: the custom dialog)
    Com,      // param: port 0 (none) .. 8
    Baud,     // param: index into BAUD_RATES (seriallink/baud_rates.h), 0..7
    SmallProtocol,
    TouchBeep,
    Help,
    About,
};

struct ShellMenuItem {
    const char* popup;     // top-level menu, and "/" submenu ("&File/&Reset")
    int id;                // command identifier (0 for a separator)
    const char* text;      // with its '&' mark
    const char* shortcut;  // a key sequence ("Ctrl+R"), "" for none
    ShellAction action;
    int param;
    bool checkable;
};

enum class ShellPanelKind : uint8_t { OutPorts, IoPorts, Keyboard, AnalogIn, Dotmatrix };

struct ShellPanel {
    ShellPanelKind kind;
    const char* caption;
    int leds;              // output LEDs shown
    bool leds_complement;  // an LED is lit while its output bit is 0
    // The keyboard's captions: its columns and rows are the port lines of these letters
    // ('I' inputs, 'O' outputs) numbered from 1.
    char column_lines = 0;
    char row_lines = 0;
};

// The backlight controls of the custom LCD dialog.
enum class ShellBacklightControl : uint8_t {
    Slider,     // a brightness track bar 0..100 %
    OnOff,      // "O&FF", "O&N"
    OnOffHalf,  // "O&FF", "O&N", "&Half"
    OnOffOut8,  // "O&FF", "O&N", "Out &8" (the backlight follows output bit 8)
};

struct ShellVariant {
    LcdType type;  // ignored for the custom variant (the last)
};

struct SimDescription {
    SimModelId model;
    std::span<const ShellMenuItem> menu;
    // LCD variants: the standard ones, then the custom one; the item of variant v is
    // first_variant_item + v (the setting "viewlom" holds v).
    std::span<const ShellVariant> variants;
    int first_variant_item;
    // The module's front with the display's place marked (ModulePicture's marks).
    ModulePicture (*picture)();
    bool turnable;  // the 90-degree view
    bool outline;   // the window can be cut to the module's outline
    int zoom_max;   // zoom 1..zoom_max
    std::span<const ShellPanel> panels;
    ShellBacklightControl backlight_control;
    const char* open_filter;  // the Open dialog's filters, ";;" between them
    std::span<const LcdOverride> colour_overrides;
    const char* about;  // the About box's second line
    // The right button feeds the program's own command line into the module's input (else it
    // opens the popup menu).
    bool right_button_feeds_command_line = false;
    // A left press on the module's front outside the display moves the window; the pointer
    // there shows the move cursor.
    bool front_moves_window = false;
    bool move_cursor = false;
};

// The item of a command id, or null.
const ShellMenuItem* shell_menu_item(const SimDescription& d, int id);
// The panel of a kind, or null.
const ShellPanel* shell_panel(const SimDescription& d, ShellPanelKind kind);
// The LCD type variant v sets: a standard variant its own, the custom variant `current`; a
// variant the model does not have acts as its first.
LcdType shell_variant_type(const SimDescription& d, int v, const LcdType& current);
// True when v is the custom variant of the model.
bool shell_variant_custom(const SimDescription& d, int v);
