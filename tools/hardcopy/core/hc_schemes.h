// The colour schemes a monochrome or grey screen picture is shown in: a display's pixel,
// background and frame colours (the setting HardcopyColor is the index).
#pragma once

#include <array>

#include "imaging/hardcopy/hc_compose.h"

struct HcScheme {
    const char* name;
    ComposeColours colours;  // blue, green, red each
};

constexpr BgrTriple hc_rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return BgrTriple{b, g, r};
}

constexpr std::array<HcScheme, 6> HC_SCHEMES = {{
    {.name = "monochrome",
     .colours = {hc_rgb(0, 0, 0), hc_rgb(255, 255, 255), hc_rgb(255, 255, 255)}},
    {.name = "White/Blue",
     .colours = {hc_rgb(210, 210, 210), hc_rgb(0, 0, 230), hc_rgb(37, 32, 253)}},
    {.name = "Black/White",
     .colours = {hc_rgb(25, 25, 69), hc_rgb(209, 209, 212), hc_rgb(220, 220, 220)}},
    {.name = "Black/Amber",
     .colours = {hc_rgb(25, 25, 25), hc_rgb(230, 167, 27), hc_rgb(232, 180, 57)}},
    {.name = "Black/YellowGreen",
     .colours = {hc_rgb(25, 25, 45), hc_rgb(224, 230, 50), hc_rgb(233, 243, 21)}},
    {.name = "Yellow/Black", .colours = {hc_rgb(240, 240, 0), hc_rgb(0, 0, 0), hc_rgb(0, 0, 0)}},
}};
