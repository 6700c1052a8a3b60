/*
 * Finds the rectangle of the terminal window by asking the X server directly over the connection
 * Qt already holds. The window named in WINDOWID is tried first, and the root window's active
 * window property is the fallback. Both end in window_rect, which accepts a viewable window only.
 * Each missing answer ends in no rectangle, so a caller has to do without one when there is no X
 * connection.
 */
#include "hc_desktop.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace {

// A reply, freed with its scope; an error (a window that is gone) gives none and is not left
// for the event loop to report.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Blocks until the server answers. The get function must be the reply call that belongs to the
// request which made the cookie.
template <typename T, typename Cookie>
Reply<T> ask(xcb_connection_t* c, Cookie cookie,
             T* (*get)(xcb_connection_t*, Cookie, xcb_generic_error_t**))
{
    xcb_generic_error_t* error = nullptr;
    Reply<T> r(get(c, cookie, &error), &std::free);
    std::free(error);
    return r;
}

// A shown window's inside on the screen.
std::optional<HcRect> window_rect(xcb_connection_t* c, xcb_window_t root, xcb_window_t w)
{
    if (w == XCB_WINDOW_NONE)
        return std::nullopt;
    auto attributes = ask(c, xcb_get_window_attributes(c, w), &xcb_get_window_attributes_reply);
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return std::nullopt;
    // The geometry's own position is relative to the parent window, often a window manager's
    // frame, so only its size is used and the corner is translated to the root.
    auto geometry = ask(c, xcb_get_geometry(c, w), &xcb_get_geometry_reply);
    auto place =
        ask(c, xcb_translate_coordinates(c, w, root, 0, 0), &xcb_translate_coordinates_reply);
    if (!geometry || !place)
        return std::nullopt;
    return HcRect{place->dst_x, place->dst_y, geometry->width, geometry->height};
}

xcb_window_t active_window(xcb_connection_t* c, xcb_window_t root)
{
    static constexpr char NAME[] = "_NET_ACTIVE_WINDOW";
    // The 1 asks for the atom only if it exists: without a window manager that made it, the search
    // ends here.
    auto atom =
        ask(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(NAME)), NAME), &xcb_intern_atom_reply);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return XCB_WINDOW_NONE;
    // The length counts 32-bit units, so 1 fetches a single window id; the format and length
    // checks come before the value is read as one.
    auto value = ask(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1),
                     &xcb_get_property_reply);
    if (!value || value->format != 32 || xcb_get_property_value_length(value.get()) < 4)
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(value.get()));
}

}  // namespace

std::optional<HcRect> hc_terminal_window()
{
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return std::nullopt;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return std::nullopt;
    if (const char* id = std::getenv("WINDOWID"); id && *id) {
        char* end = nullptr;
        // Base 0 takes decimal as well as 0x notation. Trailing characters, zero and values over
        // 32 bits fall through to the active window.
        const unsigned long w = std::strtoul(id, &end, 0);
        if (end && *end == '\0' && w > 0 && w <= 0xFFFFFFFFul)
            if (auto r = window_rect(c, screen->root, xcb_window_t(w)))
                return r;
    }
    return window_rect(c, screen->root, active_window(c, screen->root));
}
