/*
 * Turns a row of the module table into a plan (request bytes, decoder layout, expected first bytes
 * of the reply) and later uses those first bytes to cut stray input off the front of the reply.
 * hc_plan turns away rows without a usable picture, then fills the decoder configuration, the
 * request and the head. hc_head_sync runs once per arriving chunk and keeps its progress in the
 * caller's HcHeadSync, so each reply needs a fresh one.
 */
#include "seriallink/hc_plan.h"

namespace {

void push_le16(std::vector<uint8_t>& v, int value)
{
    v.push_back(uint8_t(value));
    v.push_back(uint8_t(value >> 8));
}

// A negative value takes up a position but leaves its care bit clear, so any byte matches there:
// {-1, -1, 'L'} gives len 3 and care 4. HcHead has room for four values at most.
HcHead head_of(std::initializer_list<int> bytes)
{
    HcHead h;
    for (int b : bytes) {
        if (b >= 0) {
            h.care |= uint8_t(1 << h.len);
            h.one[h.len] = h.two[h.len] = uint8_t(b);
        }
        ++h.len;
    }
    return h;
}

// Only positions present on both sides are compared, so a shorter piece that agrees so far counts
// as a match, as does empty input. hc_head_sync needs this to keep a head that is split between
// two chunks.
bool head_matches(const HcHead& h, std::span<const uint8_t> got)
{
    for (size_t i = 0; i < got.size() && i < h.len; ++i)
        if ((h.care >> i) & 1 && got[i] != h.one[i] && got[i] != h.two[i])
            return false;
    return true;
}

// The request: the command and the area, or the newest series' text ("#XHS22\r\n" for
// 65536 colours, "#XHS21\r\n" otherwise; 'V' in place of 'H' for the video frame).
std::vector<uint8_t> request_of(const ModuleInfo& m, const HcPlanOptions& opt)
{
    const ModuleHardcopy& hc = m.hardcopy;
    if (hc.ask == HardcopyAsk::NEWEST) {
        std::string text = m.colours == 65536 ? "#XHS22\r\n" : "#XHS21\r\n";
        if (opt.video)
            text[2] = 'V';
        return {text.begin(), text.end()};
    }
    std::vector<uint8_t> r;
    for (int i = 0; i < HARDCOPY_COMMAND_MAX && hc.command[i] != '\0'; ++i)
        r.push_back(uint8_t(hc.command[i]));
    // One byte per coordinate: a 240 x 128 module gets 0 0 239 127.
    if (hc.ask == HardcopyAsk::AREA)
        r.insert(r.end(), {0, 0, uint8_t(m.width - 1), uint8_t(m.height - 1)});
    // The same area in words, low byte first: 320 x 240 gives 0 0 0 0, then 63 1 (319) and 239 0.
    if (hc.ask == HardcopyAsk::AREA_WORDS) {
        r.insert(r.end(), {0, 0, 0, 0});
        push_le16(r, m.width - 1);
        push_le16(r, m.height - 1);
    }
    return r;
}

HcHead head_for(const ModuleInfo& m)
{
    switch (m.hardcopy.start) {
    case HardcopyStart::ANY: return {};
    case HardcopyStart::SIZE: return head_of({uint8_t(m.width), uint8_t(m.height)});
    case HardcopyStart::BMP: return head_of({'B', 'M'});
    case HardcopyStart::MARK: {
        HcHead h = head_of({-1, -1, 'L'});
        h.two[2] = 'G';
        return h;
    }
    }
    return {};
}

// The decoder's view of the reply's rows.
void rows_of(const ModuleInfo& m, HcConfig& c)
{
    // Dots are packed eight to a byte with the last byte filled up, so 100 dots take 13 bytes.
    // Layouts that do not set row_len or expected below keep these values.
    const size_t w = size_t(m.width), h = size_t(m.height), bytes = (w + 7) / 8;
    c.row_len = bytes;
    c.expected = bytes * h;
    switch (m.hardcopy.rows) {
    case HardcopyRows::BITS: c.layout = m.orientation == 'h' ? HC_ROWS_HREV : HC_ROWS_H; break;
    case HardcopyRows::BANDS:
        c.layout = HC_BANDS_V;
        c.row_len = w;  // one band of 8 dot rows
        // A partly used last band still comes whole: 128 x 60 dots make 8 bands, 1024 bytes.
        c.expected = w * ((h + 7) / 8);
        break;
    case HardcopyRows::BMP_ROWS:
        c.layout = HC_BOTTOM_UP;
        c.palette_at = 54;
        // Whatever the header holds from byte 54 on is taken as the palette, so the row's header
        // must not be shorter than that.
        c.palette_len = c.header_len - 54;
        c.row_len = c.bits == 8 ? w : bytes;
        c.expected = c.row_len * h;
        break;
    case HardcopyRows::GREY_PLANES:
        c.layout = HC_PLANES;
        c.planes = HC_PLANES_GREY_BY_MARK;
        break;
    case HardcopyRows::PLANES:
        c.layout = HC_PLANES;
        c.planes = HC_PLANES_TWO;
        c.expected = 2 * bytes * h;
        break;
    case HardcopyRows::RGB565:
        c.layout = HC_RGB565;
        c.row_len = 2 * w;
        c.expected = 2 * w * h;
        c.rle_flag_at = int(c.header_len) - 1;
        break;
    case HardcopyRows::RUNS: {
        // hc_plan lets only 24-bit pictures through for this layout, so colours other than 65536
        // here mean 16777216, at four bytes a dot.
        const bool rgb565 = m.colours == 65536;
        c.layout = rgb565 ? HC_RGB565_UP : HC_XRGB32_UP;
        c.row_len = w * (rgb565 ? 2 : 4);
        c.expected = c.row_len * h;
        c.rle_kind = HC_RLE_RUNS;
        break;
    }
    }
}

}  // namespace

bool hc_head_sync(const HcPlan& plan, HcHeadSync& sync, std::span<const uint8_t> in,
                  std::vector<uint8_t>& out)
{
    // Once the head is found, later chunks pass through unchecked; bytes in the picture that look
    // like a head cannot restart the search.
    if (sync.found) {
        out.insert(out.end(), in.begin(), in.end());
        return true;
    }
    sync.held.insert(sync.held.end(), in.begin(), in.end());
    size_t start = 0;
    // The first place whose bytes so far agree with the head.
    while (start < sync.held.size() &&
           !head_matches(plan.head, std::span<const uint8_t>(sync.held).subspan(start)))
        ++start;
    // With the head 'B' 'M', a chunk ending in "xB" drops the x and holds the B; an 'M' at the
    // start of the next chunk completes the head and releases both.
    sync.dropped += start;
    sync.held.erase(sync.held.begin(), sync.held.begin() + long(start));
    // An empty head is complete at once, so nothing is dropped for such models.
    if (sync.held.size() >= plan.head.len) {
        sync.found = true;
        out.insert(out.end(), sync.held.begin(), sync.held.end());
        sync.held.clear();
    }
    // The count runs over all calls, and 4096 dropped bytes are still accepted.
    return sync.dropped <= HC_HEAD_DROP_MAX;
}

// The row layout is tested before the colours: plane layouts are 4 bits deep whatever the colour
// count says. Otherwise 16 colours give 8 bits just as 256 do, and 65536 gives 24.
int hc_plan_bits(const ModuleInfo& m)
{
    const HardcopyRows rows = m.hardcopy.rows;
    if (rows == HardcopyRows::GREY_PLANES || rows == HardcopyRows::PLANES)
        return 4;
    if (m.colours == 65536 || m.colours == 16777216)
        return 24;
    if (m.colours == 16 || m.colours == 256)
        return 8;
    if (m.colours == 2)
        return 1;
    return 0;
}

bool hc_plan(const ModuleInfo& m, const HcPlanOptions& opt, HcPlan& plan)
{
    const int bits = hc_plan_bits(m);
    // The newest series has a picture only for 16- and 24-bit colour codes.
    if (m.hardcopy.ask == HardcopyAsk::NONE || m.width < 1 || m.height < 1 || bits == 0 ||
        (m.hardcopy.rows == HardcopyRows::RUNS && bits != 24))
        return false;
    // The reset comes after the checks, so a refused row leaves the caller's plan as it was.
    plan = HcPlan{};
    HcConfig& c = plan.cfg;
    c.width = m.width;
    c.height = m.height;
    c.bits = bits;
    c.grey_light = opt.grey_light;
    c.grey_dark = opt.grey_dark;
    c.header_len = m.hardcopy.header;
    // Must follow the lines that set bits and header_len, because rows_of works out the palette,
    // the BMP row length and the run flag's place from them.
    rows_of(m, c);
    plan.request = request_of(m, opt);
    plan.head = head_for(m);
    return true;
}
