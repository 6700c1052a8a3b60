/*
 * Reads a window's state by running xwininfo and xprop and searching their text output, and sends
 * key presses over an XCB connection of its own. x_window fills an XWindow from labels found in
 * that text; x_press_key then needs the id from it, so the lookup comes first. Whatever the tools
 * do not report keeps its default of 0 or false.
 */
#include "x_window.h"

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "piped_run.h"
#include "platform/process.h"

namespace {

// Returns the tool's output, or an empty string when it is not on the PATH; x_window then finds no
// label in the text and reports the window as not found.
std::string run(const std::string& tool, const std::string& display,
                const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {proc_find_on_path(tool)};
    if (argv[0].empty())
        return {};
    if (!display.empty())
        argv.insert(argv.end(), {"-display", display});
    argv.insert(argv.end(), args.begin(), args.end());
    return piped_run(argv, "", 10000).output;
}

// Reads the number after the first occurrence of name: atoi skips the blanks before it and stops
// at the first character that is no digit, so "Width: 800" gives 800. A missing label gives 0, the
// same as a real 0.
int field(const std::string& text, const std::string& name)
{
    const size_t at = text.find(name);
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + name.size());
}

}  // namespace

XWindow x_window(const std::string& title, const std::string& display)
{
    XWindow w;
    const std::string info = run("xwininfo", display, {"-name", title});
    if (info.find("Absolute upper-left X:") == std::string::npos)
        return w;
    w.found = true;
    // 11 is the length of "Window id: "; base 16 accepts the 0x prefix of the id.
    if (const size_t at = info.find("Window id: "); at != std::string::npos)
        w.id = std::strtoul(info.c_str() + at + 11, nullptr, 16);
    w.viewable = info.find("Map State: IsViewable") != std::string::npos;
    w.x = field(info, "Absolute upper-left X:");
    w.y = field(info, "Absolute upper-left Y:");
    w.width = field(info, "Width:");
    w.height = field(info, "Height:");
    const std::string props =
        run("xprop", display, {"-name", title, "_NET_FRAME_EXTENTS", "_NET_WM_PID"});
    // The number list starts 31 characters on, after the label and its " = ". The property's order
    // is left, right, top, bottom. When it is not set the label is missing and the extents stay 0.
    if (const size_t at = props.find("_NET_FRAME_EXTENTS(CARDINAL) = "); at != std::string::npos)
        std::sscanf(props.c_str() + at + 31, "%d, %d, %d, %d", &w.left, &w.right, &w.top,
                    &w.bottom);
    w.pid = field(props, "_NET_WM_PID(CARDINAL) = ");
    return w;
}

bool x_press_key(const XWindow& window, unsigned keysym, const std::string& display)
{
    if (!window.found || window.id == 0)
        return false;
    int screen_number = 0;
    // xcb_connect returns an object even when it fails, so the error is asked for separately; the
    // unique_ptr disconnects on every return path. It also fills screen_number from the display
    // name.
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> c(
        xcb_connect(display.empty() ? nullptr : display.c_str(), &screen_number), xcb_disconnect);
    if (xcb_connection_has_error(c.get()))
        return false;
    const xcb_setup_t* setup = xcb_get_setup(c.get());
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screen_number && screens.rem; ++i)
        xcb_screen_next(&screens);
    // The key code that carries the keysym.
    const uint8_t first = setup->min_keycode;
    // Both ends count: key codes 8 to 255 give 248.
    const uint8_t count = uint8_t(setup->max_keycode - setup->min_keycode + 1);
    const std::unique_ptr<xcb_get_keyboard_mapping_reply_t, void (*)(void*)> map(
        xcb_get_keyboard_mapping_reply(c.get(), xcb_get_keyboard_mapping(c.get(), first, count),
                                       nullptr),
        std::free);
    if (!map)
        return false;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int per = map->keysyms_per_keycode;
    // 0 can stand for "not found" because X key codes start at 8. The table holds per keysyms for
    // each key code in turn: with per 7, entries 7 to 13 belong to first + 1. The first match in
    // any column ends both loops.
    uint8_t code = 0;
    for (int k = 0; k < count && !code; ++k)
        for (int j = 0; j < per && !code; ++j)
            if (syms[k * per + j] == keysym)
                code = uint8_t(first + k);
    if (!code)
        return false;
    // Sent as an event (the server's keyboard is not touched, so nothing stays pressed).
    xcb_key_press_event_t e;
    // The struct goes out as raw bytes, so the fields not set below must be zero too; state 0
    // means no modifier is held.
    std::memset(&e, 0, sizeof e);
    e.response_type = XCB_KEY_PRESS;
    e.detail = code;
    e.time = XCB_CURRENT_TIME;
    e.root = screens.data->root;
    e.event = xcb_window_t(window.id);
    e.child = XCB_NONE;
    e.same_screen = 1;
    // The checked send and xcb_request_check wait for the server's verdict, so the event has
    // arrived before the connection closes, and a window that has gone meanwhile gives false. True
    // means the server accepted the event, not that the program acted on it.
    const xcb_void_cookie_t sent =
        xcb_send_event_checked(c.get(), 0, xcb_window_t(window.id), XCB_EVENT_MASK_KEY_PRESS,
                               reinterpret_cast<const char*>(&e));
    xcb_generic_error_t* error = xcb_request_check(c.get(), sent);
    std::free(error);
    return error == nullptr;
}
