// The display inside an emulated module: the link through which the display layer reads the
// module's memory image and reaches the module's host side (replies, macros) and its
// observer (changed rectangles, beeps).
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "engine/display/disp_state.h"

struct SimModule;

struct DispModuleLink : DispByteSource, DispObserver {
    explicit DispModuleLink(SimModule& module) : m(module) {}
    SimModule& m;

    uint32_t source_size() const override;
    uint8_t source_byte(uint32_t address) const override;

    void disp_refresh(const DispRect& r) override;
    void disp_view_changed() override;
    void disp_colours_changed() override;
    void disp_beep(int ticks) override;
    bool disp_send(std::span<const uint8_t> bytes) override;
    bool disp_run_macro(DispMacroKind kind, int n) override;

    // For a device that keeps something derived from what the display shows: sets rows[y] for
    // each row of display memory reported changed (what the view copies) since the last take;
    // false when there is none. rows is sized to the display's height. Any thread.
    bool take_changed_rows(std::vector<uint8_t>& rows);

private:
    void mark_rows(int y1, int y2);
    std::mutex rows_mu_;
    std::vector<uint8_t> rows_;  // a flag a row
    bool rows_marked_ = false;
};

// Builds the module's display for a lineage from the model row: its size and pixel format,
// the lineage's planes and tables, the memory image as the source of fonts and pictures, the
// module as the observer, the row's version text.
void sim_display_init(SimModule& m, const DispLineage& lineage);
