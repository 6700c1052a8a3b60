// The display layer inside an emulated module: the Zolt436-D's Display record, and the link
// through which it reads the module's memory image and reaches the module's host side
// (replies, macros) and observer (changed rectangles, beeps).
#pragma once

#include <cstdint>
#include <span>

#include "simengine/disp_state.h"

struct SimModule;

struct DispModuleLink : DispByteSource, DispObserver {
    explicit DispModuleLink(SimModule& module) : m(module) {}
    SimModule& m;

    uint32_t source_size() const override;
    uint8_t source_byte(uint32_t address) const override;

    void disp_refresh(const DispRect& r) override;
    void disp_view_changed() override;
    void disp_beep(int ticks) override;
    bool disp_send(std::span<const uint8_t> bytes) override;
    bool disp_run_macro(DispMacroKind kind, int n) override;
};
