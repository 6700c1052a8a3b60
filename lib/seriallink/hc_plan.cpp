#include "hccore/hc_plan.h"

namespace {

void push_le16(std::vector<uint8_t>& v, int value)
{
    v.push_back(uint8_t(value));
    v.push_back(uint8_t(value >> 8));
}

// The newest series: "#XHS22\r\n" for 65536 colours, "#XHS21\r\n" otherwise; 'V' in place
// of 'H' for the video frame. Rows come bottom-up in runs with a 16-bit header.
void plan_newest(const ModuleInfo& m, const HcPlanOptions& opt, HcPlan& plan)
{
    const bool rgb565 = m.colours == 65536;
    std::string text = rgb565 ? "#XHS22\r\n" : "#XHS21\r\n";
    if (opt.video)
        text[2] = 'V';
    plan.request.assign(text.begin(), text.end());
    HcConfig& c = plan.cfg;
    c.header_len = 32;
    c.layout = rgb565 ? HC_RGB565_UP : HC_XRGB32_UP;
    c.row_len = size_t(m.width) * (rgb565 ? 2 : 4);
    c.expected = c.row_len * size_t(m.height);
    c.rle_kind = HC_RLE_RUNS;
}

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

bool head_matches(const HcHead& h, std::span<const uint8_t> got)
{
    for (size_t i = 0; i < got.size() && i < h.len; ++i)
        if ((h.care >> i) & 1 && got[i] != h.one[i] && got[i] != h.two[i])
            return false;
    return true;
}

}  // namespace

bool hc_head_sync(const HcPlan& plan, HcHeadSync& sync, std::span<const uint8_t> in,
                  std::vector<uint8_t>& out)
{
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
    sync.dropped += start;
    sync.held.erase(sync.held.begin(), sync.held.begin() + long(start));
    if (sync.held.size() >= plan.head.len) {
        sync.found = true;
        out.insert(out.end(), sync.held.begin(), sync.held.end());
        sync.held.clear();
    }
    return sync.dropped <= HC_HEAD_DROP_MAX;
}

int hc_plan_bits(const ModuleInfo& m, int row)
{
    if (row == MODULE_ZOLT422_D || row == MODULE_GRYFON34_R)
        return 4;
    if (m.colours == 65536 || m.colours == 16777216)
        return 24;
    if (m.colours == 16 || m.colours == 256)
        return 8;
    if (m.colours == 2)
        return 1;
    return 0;
}

bool hc_plan(const ModuleInfo& m, int row, const HcPlanOptions& opt, HcPlan& plan)
{
    const int w = m.width, h = m.height;
    const int bits = hc_plan_bits(m, row);
    if (w < 1 || h < 1 || bits == 0)
        return false;
    plan = HcPlan{};
    HcConfig& c = plan.cfg;
    c.width = w;
    c.height = h;
    c.bits = bits;
    c.grey_light = opt.grey_light;
    c.grey_dark = opt.grey_dark;
    c.row_len = size_t((w + 7) / 8);
    c.layout = m.orientation == 'h' ? HC_ROWS_HREV : m.orientation == 'V' ? HC_BANDS_V : HC_ROWS_H;
    const uint8_t w1 = uint8_t(w - 1), h1 = uint8_t(h - 1);
    switch (row) {
    case MODULE_LOM412_B:
    case MODULE_LOM414_B:
    case MODULE_RY418_CQ:
    case MODULE_LOM416_C:
        c.header_len = 2;
        plan.request = {0x1B, 'H', 0, 0, w1, h1};
        plan.head = head_of({w, h});
        c.layout = HC_BANDS_V;
        c.row_len = size_t(w);
        c.expected = size_t(w) * size_t((h + 7) / 8);
        break;
    case MODULE_LOM422_C:
    case MODULE_LOM422_D:
    case MODULE_LOM436_C:
    case MODULE_LOM436_D:
        c.header_len = 2;
        plan.request = {0x1B, 'H', 0, 0, w1, h1};
        plan.head = head_of({w, h});
        c.expected = c.row_len * size_t(h);
        break;
    case MODULE_LOM450_E:
        c.header_len = 62;
        plan.request = {0x1B, 'H'};
        plan.head = head_of({'B', 'M'});
        c.layout = HC_BOTTOM_UP;
        c.palette_at = 54;
        c.palette_len = 8;
        c.expected = c.row_len * size_t(h);
        break;
    case MODULE_LOM450K_E:
        c.header_len = 1078;
        plan.request = {0x1B, 'U', 'H'};
        plan.head = head_of({'B', 'M'});
        c.layout = HC_BOTTOM_UP;
        c.bits = 8;
        c.row_len = size_t(w);
        c.palette_at = 54;
        c.palette_len = 1024;
        c.expected = size_t(w) * size_t(h);
        break;
    case MODULE_ZOLT418_C:
    case MODULE_ZOLT422_D:
    case MODULE_ZOLT436_D:
    case MODULE_WEXO406_C:
    case MODULE_WEXO418_C:
        c.header_len = 7;
        plan.request = {0x1B, 'U', 'H', 0, 0, w1, h1};
        // The third byte says one plane ('L') or two grey planes ('G').
        plan.head = head_of({-1, -1, 'L'});
        plan.head.two[2] = 'G';
        c.expected = c.row_len * size_t(h);
        if (row == MODULE_ZOLT422_D) {
            c.layout = HC_PLANES;
            c.planes = HC_PLANES_GREY_BY_MARK;
        }
        break;
    case MODULE_ZOLT450_E:
        c.header_len = 16;
        plan.request = {0x1B, 'U', 'H', 0, 0, 0, 0};
        push_le16(plan.request, w - 1);
        push_le16(plan.request, h - 1);
        c.expected = c.row_len * size_t(h);
        break;
    case MODULE_ZOLTTFT61_R:
    case MODULE_ZOLTTFT66_R:
    case MODULE_ZOLTTFT68_R:
    case MODULE_ZOLTTFT72_R:
        c.header_len = 30;
        plan.request = {0x1B, 'U', 'R', 0x1B, 'U', 'H', 0, 0, 0, 0};
        push_le16(plan.request, w - 1);
        push_le16(plan.request, h - 1);
        c.layout = HC_RGB565;
        c.row_len = size_t(2 * w);
        c.expected = size_t(2 * w) * size_t(h);
        c.rle_flag_at = 29;
        break;
    case MODULE_GRYFON34_R:
        c.header_len = 13;
        plan.request = {0x1B, 'U', 'H', 0, 0, w1, h1};
        c.layout = HC_PLANES;
        c.planes = HC_PLANES_TWO;
        c.expected = 2 * c.row_len * size_t(h);
        break;
    case MODULE_MARVEX:
        // Only 16- and 24-bit colour codes have a picture; the placeholder (999) has none.
        if (m.colours != 65536 && m.colours != 16777216)
            return false;
        plan_newest(m, opt, plan);
        break;
    default: return false;
    }
    return true;
}
