/*
 * Answers lookups in a simulator's description record; the item and panel pointers point into data
 * the record's spans refer to, so they are good only while that data lives.
 */
#include "shell/core/sim_description.h"

const ShellMenuItem* shell_menu_item(const SimDescription& d, int id)
{
    for (const ShellMenuItem& item : d.menu)
        if (item.id == id && item.action != ShellAction::Separator)
            return &item;
    return nullptr;
}

const ShellPanel* shell_panel(const SimDescription& d, ShellPanelKind kind)
{
    for (const ShellPanel& p : d.panels)
        if (p.kind == kind)
            return &p;
    return nullptr;
}

bool shell_variant_custom(const SimDescription& d, int v)
{
    return !d.variants.empty() && v == int(d.variants.size()) - 1;
}

LcdType shell_variant_type(const SimDescription& d, int v, const LcdType& current)
{
    if (d.variants.empty() || shell_variant_custom(d, v))
        return current;
    // With four variants, 3 has returned above as custom, while 9 or -1 becomes 0.
    if (v < 0 || v >= int(d.variants.size()))
        v = 0;
    return d.variants[size_t(v)].type;
}
