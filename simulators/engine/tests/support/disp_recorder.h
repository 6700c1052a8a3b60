// A DispObserver for tests: records refreshed rectangles, beeps, bytes sent to the host and
// macros started; macros "exist" when their numbers are listed.
#pragma once

#include <set>
#include <utility>
#include <vector>

#include "simengine/disp_draw.h"
#include "simengine/disp_state.h"
#include "simengine/touch_area.h"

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
    bool disp_send(std::span<const uint8_t> bytes) override
    {
        sent.insert(sent.end(), bytes.begin(), bytes.end());
        return true;
    }
    bool disp_run_macro(DispMacroKind kind, int n) override
    {
        if (!macros.count({kind, n}))
            return false;
        macros_run.emplace_back(kind, n);
        return true;
    }
    void disp_port_changed(uint8_t output) override { ports.push_back(output); }
    void clear()
    {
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
    DispFixture()
    {
        disp_init(d, &source, &rec);
        rec.clear();
    }
    // Re-reads the image after the test changed it (the span keeps pointing at `image`).
    void power_on()
    {
        source.reset(image);
        disp_power_on(d);
        rec.clear();
    }
};

// Set pixels of a plane inside r.
inline int disp_count_set(const uint8_t* plane, const DispRect& r)
{
    int n = 0;
    for (int y = r.y1; y <= r.y2; ++y)
        for (int x = r.x1; x <= r.x2; ++x)
            n += disp_pixel_test(plane, x, y);
    return n;
}

// A finger on (x, y), and lifted, processed at once.
inline void disp_touch(DispFixture& f, int x, int y)
{
    touch_publish_sample(f.d.touch, true, x, y);
    touch_process_sample(f.d);
}
inline void disp_lift(DispFixture& f)
{
    touch_publish_sample(f.d.touch, false, 0, 0);
    touch_process_sample(f.d);
}

// The reply packet ESC letter length data.
inline std::vector<uint8_t> disp_packet(uint8_t letter, std::vector<uint8_t> data)
{
    std::vector<uint8_t> r{27, letter, uint8_t(data.size())};
    r.insert(r.end(), data.begin(), data.end());
    return r;
}
