// Composing a module's screen picture for showing and saving: turned, recoloured in a
// display's colours (pictures of 4 bits or fewer) and set into a frame picture, for example
// a photograph of the module's housing.
//
// A frame picture marks the window where the screen goes in magenta (255, 0, 255) around
// its centre pixel, parts to paint in the scheme's frame colour in cyan (0, 255, 255), and,
// when it has a transparent key colour, what lies outside it in that colour. A square frame
// whose side is divisible by 3 and below 100 is a nine-part frame: its corners keep their
// size and its edges and centre stretch around the picture, which keeps its own size. Any
// other frame is stretched so that its window takes the picture's place and size.
#pragma once

#include <optional>

#include "imaging/picture/dib.h"

struct ComposeColours {
    BgrTriple pixel;       // set dots (the last colour-table entry)
    BgrTriple background;  // entry 0
    BgrTriple frame;       // what the frame's cyan becomes
};

struct ComposeOptions {
    int picture_angle = 0;  // 0, 90, 180, 270
    int frame_angle = 0;
    ComposeColours colours{};
    bool recolour = false;            // apply the colours also without a frame (a scheme is chosen)
    bool halftone = true;             // smooth scaling where the place is no whole multiple
    const DibImage* frame = nullptr;  // null: no frame
    std::optional<BgrTriple> frame_key =
        std::nullopt;  // the frame's transparent colour, when it has one
};

struct Composed {
    DibImage picture;       // 24 bits, or the turned screen picture alone
    DibImage frame_canvas;  // the frame drawn at canvas size, keyed frames only
    bool framed = false;
    bool window_found = false;  // the frame's centre is magenta
};

constexpr BgrTriple COMPOSE_WINDOW = {255, 0, 255};
constexpr BgrTriple COMPOSE_PAINT = {255, 255, 0};

// The magenta rectangle grown from the centre pixel along the centre row and column; false
// when the centre is not magenta.
struct ComposeRect {
    int x = 0, y = 0, w = 0, h = 0;
};
bool compose_find_window(const DibImage& frame, ComposeRect& out);

// True for a nine-part frame: square, side divisible by 3 and below 100.
bool compose_nine_part(const DibImage& frame);

// Builds the composed picture. Fails only on a broken picture or short memory.
ImgStatus compose_hardcopy(const DibImage& screen, const ComposeOptions& opt, Composed& out);
