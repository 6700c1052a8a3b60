/*
 * Ties a module's display to the rest of the module. Reads by the display layer go to flash, while
 * its reports go out to the observer, the beeper, the reply path and the macros. Refresh and view
 * reports also leave row flags behind, guarded by rows_mu_, until take_changed_rows collects them.
 * sim_display_init hands the link to the display as both byte source and observer.
 */
#include "engine/disp_link.h"

#include <algorithm>

#include "engine/macro_engine.h"
#include "engine/sim_module.h"
#include "engine/sim_reader.h"

uint32_t DispModuleLink::source_size() const
{
    return flash_size(m.flash);
}

uint8_t DispModuleLink::source_byte(uint32_t address) const
{
    return flash_peek(m.flash, address);
}

void DispModuleLink::mark_rows(int y1, int y2)
{
    std::lock_guard lock(rows_mu_);
    // Resizing to an unchanged height keeps the flags not yet taken, so marks add up between
    // takes.
    rows_.resize(size_t(m.display.geo.height));
    for (int y = std::max(y1, 0); y <= y2 && y < int(rows_.size()); ++y)
        rows_[size_t(y)] = 1;
    rows_marked_ = true;
}

bool DispModuleLink::take_changed_rows(std::vector<uint8_t>& rows)
{
    std::lock_guard lock(rows_mu_);
    rows.resize(size_t(m.display.geo.height));
    if (!rows_marked_)
        return false;
    rows_marked_ = false;
    for (size_t y = 0; y < rows_.size() && y < rows.size(); ++y) {
        // The OR keeps flags the caller already had in rows, and clearing ours hands each mark
        // over once.
        rows[y] |= rows_[y];
        rows_[y] = 0;
    }
    return true;
}

void DispModuleLink::disp_refresh(const DispRect& r)
{
    mark_rows(r.y1, r.y2);
    m.observer->on_display_changed(r.x1, r.y1, r.x2, r.y2);
}

void DispModuleLink::disp_view_changed()
{
    const DispRect r = m.display.geo.full();
    mark_rows(r.y1, r.y2);
    m.observer->on_display_changed(r.x1, r.y1, r.x2, r.y2);
}

void DispModuleLink::disp_colours_changed()
{
    // No rows are marked here: the flags stand for display memory, not for colours.
    const DispRect r = m.display.geo.full();
    m.observer->on_colours_changed(r.x1, r.y1, r.x2, r.y2);
}

void DispModuleLink::disp_beep(int ticks)
{
    sim_beep(m, ticks);
}

bool DispModuleLink::disp_send(std::span<const uint8_t> bytes)
{
    return sim_reply_bytes(m, bytes);
}

void sim_display_init(SimModule& m, const DispLineage& lineage)
{
    const ModelRow& row = m.model;
    disp_init(m.display, lineage, row.width, row.height, row.bits, &m.display_link,
              &m.display_link);
    m.display.version_text = row.version_text;
}

bool DispModuleLink::disp_run_macro(DispMacroKind kind, int n)
{
    return macro_start_kind(m, kind == DispMacroKind::Touch ? MACRO_TOUCH : MACRO_MENU,
                            uint32_t(n));
}
