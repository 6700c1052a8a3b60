// A DispObserver for tests: records refreshed rectangles, beeps, bytes sent to the host and
// macros started; macros "exist" when their numbers are listed. And a Zolt436-D display with
// it, for tests of the display layer without a module.
#pragma once

#include <set>
#include <utility>
#include <vector>

#include "engine/display/disp_draw.h"
#include "engine/display/disp_state.h"
#include "engine/display/touch_area.h"

struct DispRecorder : DispObserver {
    std::vector<DispRect> refreshed;
    std::vector<int> beeps;
    std::vector<uint8_t> sent;
    std::vector<std::pair<DispMacroKind, int>> macros_run;
    std::set<std::pair<DispMacroKind, int>> macros;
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
    void clear()
    {
        refreshed.clear();
        beeps.clear();
        sent.clear();
        macros_run.clear();
    }
};

// The Zolt436-D's display as the tests draw on it.
constexpr int ZOLT_WIDTH = 240;
constexpr int ZOLT_HEIGHT = 128;
constexpr int ZOLT_LAST_X = ZOLT_WIDTH - 1;
constexpr int ZOLT_LAST_Y = ZOLT_HEIGHT - 1;
constexpr int ZOLT_ROW_BYTES = ZOLT_WIDTH / 8;
constexpr int ZOLT_PLANE_BYTES = ZOLT_ROW_BYTES * ZOLT_HEIGHT;
constexpr DispRect ZOLT_FULL{0, 0, ZOLT_LAST_X, ZOLT_LAST_Y};

// A Zolt436-D display with a recorder and a memory image of its own, freshly powered on.
struct DispFixture {
    std::vector<uint8_t> image = std::vector<uint8_t>(32768, 0xFF);
    DispSpanSource source{image};
    DispRecorder rec;
    Display d;
    DispFixture();
    // Re-reads the image after the test changed it (the span keeps pointing at `image`).
    void power_on()
    {
        source.reset(image);
        disp_power_on(d);
        rec.clear();
    }
};

// Set pixels of a plane of the display inside r.
int disp_count_set(const Display& d, const uint8_t* plane, const DispRect& r);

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
