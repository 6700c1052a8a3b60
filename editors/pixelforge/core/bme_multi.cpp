// Picture-list navigation.
#include "pixelforge/core/bme_multi.h"

#include "pixelforge/core/bme_play.h"

#include <algorithm>

namespace {

// Moves the current index through the picture list and runs the play countdown. The slot is first
// plus current, and empty slots are skipped. Stepping does not write the edited picture back, so
// the key functions call store_current before they change the index. current_delay is the play
// state: 0 means stopped, and any other value is counted down by bme_play_tick, which then steps
// on and gets the next delay loaded.
bool present(const PixelForgeState& st, int slot)
{
    return slot >= 0 && slot < IMGLIST_SLOTS && !st.pictures.images[size_t(slot)].empty();
}

int current_slot(const PixelForgeState& st)
{
    return int(st.pictures.first) + int(st.pictures.current);
}

// The slot must lie inside the list, as it indexes the delay and image tables; the callers reach
// this only with a slot that passed present.
void show_current_slot(PixelForgeState& st, bool playing = false)
{
    const int slot = current_slot(st);
    if (st.view)
        st.view->multi_fields(slot, st.pictures.delay[size_t(slot)]);
    if (playing)
        bme_play_show(st, slot);
    else
        bme_show_picture(st, st.pictures.images[size_t(slot)]);
}

// Writes the edited picture back into its slot before another one is shown.
void store_current(PixelForgeState& st)
{
    (void)bme_store_current(st);
}

// Guards the stepping loops, which would never end on a list of empty slots.
bool any_present(const PixelForgeState& st)
{
    for (int i = 0; i < st.pictures.count; ++i)
        if (present(st, int(st.pictures.first) + i))
            return true;
    return false;
}

}  // namespace

int bme_current_delay(const PixelForgeState& st)
{
    const int slot = current_slot(st);
    return slot < IMGLIST_SLOTS ? st.pictures.delay[size_t(slot)] : 0;
}

void bme_multi_prev(PixelForgeState& st)
{
    ImageList& l = st.pictures;
    if (l.count == 0 || !any_present(st))
        return;
    do {
        // With three pictures, 0 becomes 3 and then 2, so the unsigned index never drops below
        // zero.
        if (l.current == 0)
            l.current = l.count;
        --l.current;
    } while (!present(st, current_slot(st)));
    show_current_slot(st);
}

namespace {

// The next picture; while playing a frame already in the editor (the only picture of a list
// with gaps) is not shown again.
void multi_next(PixelForgeState& st, bool playing)
{
    ImageList& l = st.pictures;
    if (l.count == 0 || !any_present(st))
        return;
    const uint16_t before = l.current;
    do {
        ++l.current;
        if (l.current >= l.count)
            l.current = 0;
    } while (!present(st, current_slot(st)));
    if (!playing || l.current != before || st.work_bitmap.empty())
        show_current_slot(st, playing);
    // Reloaded even when the same frame stays, so playing goes on; a frame with delay 0 stops it.
    l.current_delay = uint16_t(bme_current_delay(st));
}

}  // namespace

void bme_multi_next(PixelForgeState& st)
{
    multi_next(st, false);
}

void bme_key_step(PixelForgeState& st, MultiDialogState& dlg, bool right)
{
    if (st.pictures.count > 1) {
        store_current(st);
        if (right)
            bme_multi_next(st);
        else
            bme_multi_prev(st);
        // bme_multi_next has just loaded the countdown, so it must be cleared after the step.
        st.pictures.current_delay = 0;
    }
    dlg.play_text = "Play";
}

void bme_key_play(PixelForgeState& st, MultiDialogState& dlg)
{
    if (dlg.open && dlg.play_text == "Play") {
        store_current(st);
        st.pictures.current_delay = uint16_t(bme_current_delay(st));
        dlg.play_text = "Stop";
    } else {
        st.pictures.current_delay = 0;
        dlg.play_text = "Play";
    }
}

bool bme_key_char(PixelForgeState& st, MultiDialogState& dlg, int c)
{
    ImageList& l = st.pictures;
    if (c < l.first || c >= int(l.first) + int(l.count) || !present(st, c))
        return false;
    // Must come before the index changes, or the edited picture would no longer belong to the
    // current slot.
    store_current(st);
    l.current = uint16_t(c - l.first);
    show_current_slot(st);
    l.current_delay = 0;
    dlg.play_text = "Play";
    return true;
}

void bme_alt_digit(AltNumber& alt, int digit)
{
    // Beyond a few digits the number selects nothing anyway; keep it from overflowing.
    alt.number = std::min(alt.number * 10 + digit, 100000);
    // Counted apart from the number so that a typed 0 differs from nothing typed.
    ++alt.digits;
}

std::optional<int> bme_alt_release(AltNumber& alt)
{
    if (alt.digits <= 0)
        return std::nullopt;
    const int n = alt.number;
    alt = AltNumber{};
    return n;
}

void bme_multi_set_delay(PixelForgeState& st, const std::string& text)
{
    if (text.empty())
        return;
    int n = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9')
            break;
        // The cap keeps long input from overflowing. 12x gives 12, 500 is stored as 127, and text
        // without a leading digit gives 0.
        n = std::min(n * 10 + (ch - '0'), 1000);
    }
    const int slot = current_slot(st);
    if (slot < IMGLIST_SLOTS)
        st.pictures.delay[size_t(slot)] = uint8_t(std::min(n, 127));
}

void bme_play_tick(PixelForgeState& st)
{
    ImageList& l = st.pictures;
    if (l.count < 2 || l.current_delay == 0)
        return;
    // A delay of 3 keeps the frame for three ticks; the third one steps on.
    if (--l.current_delay == 0)
        multi_next(st, true);
}
