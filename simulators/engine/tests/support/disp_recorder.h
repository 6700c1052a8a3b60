// A DispObserver for tests: records refreshed rectangles, beeps, bytes sent to the host and
// macros started; macros "exist" when their numbers are listed.
#pragma once

#include <set>
#include <utility>
#include <vector>

#include "simengine/disp_state.h"

struct DispRecorder : DispObserver {
    std::vector<DispRect> refreshed;
    std::vector<int> beeps;
    std::vector<uint8_t> sent;
    std::vector<std::pair<DispMacroKind, int>> macros_run;
    std::set<std::pair<DispMacroKind, int>> macros;
    std::vector<uint8_t> ports;
    int view_changes = 0;

    void disp_refresh(const DispRect& r) override { refreshed.push_back(r); }
    void disp_view_changed() override { ++view_changes; }
    void disp_beep(int ticks) override { beeps.push_back(ticks); }
    bool disp_send(std::span<const uint8_t> bytes) override {
        sent.insert(sent.end(), bytes.begin(), bytes.end());
        return true;
    }
    bool disp_run_macro(DispMacroKind kind, int n) override {
        if (!macros.count({kind, n}))
            return false;
        macros_run.emplace_back(kind, n);
        return true;
    }
    void disp_port_changed(uint8_t output) override { ports.push_back(output); }
    void clear() {
        refreshed.clear();
        beeps.clear();
        sent.clear();
        macros_run.clear();
    }
};

// A display with a recorder and a memory image of its own, freshly powered on.
struct DispFixture {
    std::vector<uint8_t> image = std::vector<uint8_t>(32768, 0xFF);
    DispSpanSource source{image};
    DispRecorder rec;
    Display d;
    DispFixture() { disp_init(d, &source, &rec); rec.clear(); }
    // Re-reads the image after the test changed it (the span keeps pointing at `image`).
    void power_on() {
        source.reset(image);
        disp_power_on(d);
        rec.clear();
    }
};
