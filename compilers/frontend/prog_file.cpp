// Reading an upload file's header facts.
#include "frontend/prog_file.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "seriallink/port_discovery.h"

namespace {

size_t find(std::string_view text, std::string_view what)
{
    return text.find(what);
}

// A decimal number at pos (optional '-'); pos moves past it. False when there is none.
bool read_int(std::string_view text, size_t& pos, int32_t& out)
{
    bool neg = pos < text.size() && text[pos] == '-';
    size_t p = pos + (neg ? 1 : 0);
    int64_t v = 0;
    size_t start = p;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9' && p - start < 9)
        v = v * 10 + (text[p++] - '0');
    if (p == start)
        return false;
    out = int32_t(neg ? -v : v);
    pos = p;
    return true;
}

bool read_hex(std::string_view text, size_t& pos, uint32_t& out)
{
    uint32_t v = 0;
    size_t start = pos;
    while (pos < text.size() && pos - start < 8) {
        char c = text[pos];
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (d < 0)
            break;
        v = v * 16 + uint32_t(d);
        ++pos;
    }
    out = v;
    return pos > start;
}

}  // namespace

bool prog_read_facts(std::span<const uint8_t> file, std::span<const uint8_t> close,
                     ProgFileFacts& facts)
{
    facts = ProgFileFacts{};
    facts.closed = !close.empty() && file.size() >= close.size() &&
                   std::equal(close.begin(), close.end(), file.end() - ptrdiff_t(close.size()));
    const size_t head_len = std::min(file.size(), PROG_HEADER_SCAN);
    std::string_view head(reinterpret_cast<const char*>(file.data()), head_len);

    size_t p = find(head, "program ");
    if (p == std::string_view::npos)
        return false;
    facts.has_program = true;
    p += 8;
    size_t e = p;
    while (e < head.size() && (unsigned char)head[e] > ' ' && (unsigned char)head[e] < 0x80)
        ++e;
    facts.model = std::string(head.substr(p, e - p));

    p = find(head, "#TP");
    if (p != std::string_view::npos) {
        p += 3;
        if (read_int(head, p, facts.size_needed) && head.substr(p, 2) == ",$") {
            p += 2;
            read_hex(head, p, facts.check);
        }
    }
    p = find(head, "#BR1,");
    if (p != std::string_view::npos) {
        p += 5;
        for (int i = 0; i < 6; ++i) {
            if (!read_int(head, p, facts.bar[i]))
                break;
            if (p < head.size() && head[p] == ',')
                ++p;
        }
    }
    p = find(head, "\033&EI2C");
    if (p != std::string_view::npos && p + 6 < head.size()) {
        facts.i2c_address = (unsigned char)head[p + 6];
        facts.i2c_size_kb = find(head.substr(p), "\033ZTto 64") != std::string_view::npos ? 64 : 32;
    }
    return true;
}

int prog_model_row(std::span<const ModuleInfo> table, const std::string& model)
{
    int row = module_find_by_name(table, model);
    if (row >= 0 || model.size() < 4)
        return row;
    int found = -1;
    for (size_t i = 0; i < table.size(); ++i) {
        std::string_view name = module_name(table[i]);
        if (name.size() > model.size() && stristr(name.substr(0, model.size()), model) == 0) {
            if (found >= 0)
                return -1;
            found = int(i);
        }
    }
    return found;
}

std::vector<uint8_t> prog_image_of(std::span<const uint8_t> file, uint8_t area, int address_bytes,
                                   size_t limit)
{
    std::vector<uint8_t> image;
    const size_t width = size_t(std::clamp(address_bytes, 1, 4));
    const size_t head = 3 + 2 * width + 1;
    auto number = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < width; ++i)
            v |= uint32_t(file[at + i]) << (8 * i);
        return v;
    };
    for (size_t i = 0; i + head <= file.size();) {
        if (file[i] != 0x1B || file[i + 1] != '&' || file[i + 2] != area ||
            file[i + head - 1] != 'W') {
            ++i;
            continue;
        }
        const uint32_t address = number(i + 3), length = number(i + 3 + width);
        if (length > file.size() - i - head || address > limit || length > limit - address) {
            ++i;
            continue;
        }
        if (image.size() < address + length)
            image.resize(address + length, 0xFF);
        std::copy_n(file.begin() + ptrdiff_t(i + head), length, image.begin() + address);
        i += head + length;
    }
    return image;
}

bool prog_load_file(FILE* file, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if (!file)
        return false;
    uint8_t buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) {
        bytes.insert(bytes.end(), buf, buf + n);
        if (bytes.size() > (64u << 20))  // no upload file comes near this
            return false;
    }
    return !std::ferror(file);
}
