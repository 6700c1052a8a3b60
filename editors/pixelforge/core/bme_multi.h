// Stepping through the pictures of a list (frames, glyphs, pictures opened together), the
// play countdown and the keys of the main window that select pictures.
#pragma once

#include "pixelforge/core/bme_state.h"

#include <optional>
#include <string>

// The Multi Bitmap dialog as the keys see it: whether it is open and what its Play / Stop
// button reads.
struct MultiDialogState {
    bool open = false;
    std::string play_text = "Play";
};

// The delay of the current picture (units of 100 ms).
int bme_current_delay(const PixelForgeState& st);

// Step to the previous or next picture that is present, wrapping around, and show it; next
// also loads the play countdown with the new picture's delay.
void bme_multi_prev(PixelForgeState& st);
void bme_multi_next(PixelForgeState& st);

// Left and right arrows: with more than one picture the working bitmap is written back, the
// neighbour shown and playing stops; the button reads "Play" in every case.
void bme_key_step(PixelForgeState& st, MultiDialogState& dlg, bool right);
// Up arrow: Play when the button offers it (the picture is written back and the countdown
// loaded), Stop otherwise.
void bme_key_play(PixelForgeState& st, MultiDialogState& dlg);
// A typed character c: the picture at slot c when the list has one there (written back
// first; playing stops). False when c selects nothing.
bool bme_key_char(PixelForgeState& st, MultiDialogState& dlg, int c);

// Alt + keypad digits: collected while Alt is held, the number given out when a key is
// released.
struct AltNumber {
    int digits = 0;
    int number = 0;
};
void bme_alt_digit(AltNumber& alt, int digit);
// On any key release: the number typed (and the collection restarts), or none.
std::optional<int> bme_alt_release(AltNumber& alt);

// The delay typed into the dialog's field for the current picture (limited to 127). An
// empty text changes nothing.
void bme_multi_set_delay(PixelForgeState& st, const std::string& text);

// The countdown of a playing animation (the canvas's timer): one tick.
void bme_play_tick(PixelForgeState& st);
