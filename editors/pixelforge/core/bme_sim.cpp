// The simulator mirror.
#include "pixelforge/core/bme_sim.h"

#include "applink/pipe_post.h"
#include "imaging/picture/depth.h"
#include "imaging/picture/palette.h"

#include <algorithm>

namespace {

bool starts(std::string_view title, std::string_view prefix)
{
    // substr shortens its count at the end of the title, so a title shorter than the prefix just
    // compares unequal.
    return title.substr(0, prefix.size()) == prefix;
}

// One more character is required after the prefix: with "J418" and "01", "J4180" passes while
// "J418" and "J4182" do not. The size test also guards the index.
bool followed_by(std::string_view title, std::string_view prefix, std::string_view next)
{
    return starts(title, prefix) && title.size() > prefix.size() &&
           next.find(title[prefix.size()]) != std::string_view::npos;
}

}  // namespace

bool bme_sim_title_accepted(std::string_view title)
{
    if (followed_by(title, "KYV", "MLXS") || starts(title, "QV Gryf") || starts(title, "VESKS") ||
        starts(title, "VESKM") || starts(title, "VESKL") || followed_by(title, "J418", "01") ||
        followed_by(title, "J440", "01"))
        return true;
    // The suite's own simulators answer the same questions.
    return starts(title, "QV ") && title.find(" simulator") != std::string_view::npos;
}

// The first accepted title in the link's list wins; 0 means none was found, so callers treat 0 as
// no window.
uint32_t bme_sim_find(Link& link)
{
    for (const LinkEndpoint& ep : link_list(link))
        if (bme_sim_title_accepted(ep.title))
            return ep.handle;
    return 0;
}

// Width sits in the high half, height in the low half with its two lowest bits given to the mode:
// 0x014000F1 is 320 x 240, mode 1.
SimDisplay bme_sim_display(uint32_t answer)
{
    return {int32_t(answer >> 16), int32_t(answer & 0xFFFC), int(answer & 3)};
}

// The inverse packing; a height that is no multiple of 4 is rounded down, 242 to 240.
uint32_t bme_sim_answer(const SimDisplay& d)
{
    return uint32_t(d.width) << 16 | (uint32_t(d.height) & 0xFFFC) | uint32_t(d.mode & 3);
}

std::vector<LinkPost> bme_sim_messages(const PixelForgeState& st, const SimDisplay& d, int flags)
{
    const int32_t w = st.width, h = st.height;
    // The picture header below carries each side in one byte, so SIM_MAX_SIDE must not exceed 255.
    if (st.work_bitmap.empty() || w > d.width || h > d.height || w > SIM_MAX_SIDE ||
        h > SIM_MAX_SIDE)
        return {};
    DibImage pic;
    if (!bme_bitmap_to_dib(st, pic))
        return {};
    uint8_t mode = 'L';
    if (pic.bpp() > 1) {
        if (d.mode == 0) {
            if (!dib_to_1bit(pic, nullptr))
                return {};
        } else {
            // Done before the grey reduction, while the key colour can still be told apart.
            if (bme_transparent(st))
                dib_replace_colour(pic, st.pictures.key, BgrTriple{255, 255, 255});
            if (!dib_to_16gray(pic, 1, nullptr))
                return {};
            mode = 'G';
        }
    }
    std::vector<LinkPost> out;
    auto add = [&](const std::vector<uint8_t>& bytes) {
        const std::vector<LinkPost> part = pipe_bytes_messages(bytes, PIPE_CHUNK8);
        out.insert(out.end(), part.begin(), part.end());
    };
    if ((flags & SIM_SEND_PREPARE) && d.width * d.height != SIM_NO_PREPARE_PIXELS)
        add({27, 'T', 'C', 0, 27, 'D', 'L'});
    if (!(flags & (2 | SIM_SEND_PICTURE)))
        return out;
    add({27, 'U', mode, 0, 0, uint8_t(w), uint8_t(h)});
    // Rows are padded to whole bytes: a width of 10 takes 2 bytes in mode 'L' and 5 in 'G'.
    const size_t row_bytes = mode == 'L' ? size_t(w + 7) / 8 : size_t(w + 1) / 2;
    for (int32_t y = 0; y < h; ++y) {
        std::vector<uint8_t> row(row_bytes, 0);
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t v = dib_get_index(pic, x, y);
            if (mode == 'L') {
                // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1. Grey puts
                // even x in the high nibble.
                if (v == 1)
                    row[size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
            } else {
                row[size_t(x) / 2] |= uint8_t(x % 2 ? v & 15 : (v & 15) << 4);
            }
        }
        add(row);
    }
    return out;
}

bool bme_sim_send(const PixelForgeState& st, Link& link, int flags, int timeout_ms)
{
    if (st.work_bitmap.empty())
        return false;
    const uint32_t window = bme_sim_find(link);
    if (!window)
        return false;
    bool ok = false;
    // ok separates a failed call from a genuine answer of 0.
    const int32_t answer = link_send(link, window, SIM_MSG_SIZE, 0, 0, timeout_ms, &ok);
    if (!ok)
        return false;
    const std::vector<LinkPost> msgs =
        bme_sim_messages(st, bme_sim_display(uint32_t(answer)), flags);
    // An empty list, as from a picture larger than the display, counts as failure and posts
    // nothing.
    return !msgs.empty() && link_post_batch(link, window, msgs);
}
