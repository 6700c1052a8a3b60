// GIF image data: variable-length LZW codes packed least significant bit first across data
// sub-blocks, decoded through a 4096-entry string table into interlaced or sequential rows.
#include <array>
#include <cstring>

#include "gif_lzw_internal.h"

int gif_read_block(GifCursor& in, std::span<const uint8_t>& block)
{
    block = {};
    if (in.at_end())
        return -1;
    const std::size_t n = in.data[in.pos++];
    if (n == 0)
        return 0;
    if (in.left() < n) {
        in.pos = in.data.size();
        return -1;
    }
    block = in.data.subspan(in.pos, n);
    in.pos += n;
    return int(n);
}

bool gif_skip_blocks(GifCursor& in)
{
    std::span<const uint8_t> block;
    int n = 0;
    while ((n = gif_read_block(in, block)) > 0) {
    }
    return n == 0;
}

namespace {

constexpr int LZW_TABLE = 4096;

// Codes of code-size bits from the sub-blocks of one image.
class CodeReader {
public:
    explicit CodeReader(GifCursor& in) : in_(in) {}

    // The next code; -1 once the terminator or the end of the file comes first.
    int next(int size)
    {
        while (count_ < size) {
            if (at_ == block_.size()) {
                if (ended_)
                    return -1;
                const int n = gif_read_block(in_, block_);
                at_ = 0;
                if (n <= 0) {
                    ended_ = true;
                    cut_ = n < 0;
                    return -1;
                }
            }
            bits_ |= uint32_t(block_[at_++]) << count_;
            count_ += 8;
        }
        const int code = int(bits_ & ((1u << size) - 1));
        bits_ >>= size;
        count_ -= size;
        return code;
    }

    // True when the image's terminator (or the file's end) has been met.
    bool ended() const { return ended_; }
    // True when the file ended before the image's terminator.
    bool cut() const { return cut_; }

private:
    GifCursor& in_;
    std::span<const uint8_t> block_;
    std::size_t at_ = 0;
    uint32_t bits_ = 0;
    int count_ = 0;
    bool ended_ = false;
    bool cut_ = false;
};

// Stores decoded lines into the picture's rows in GIF order: top to bottom, or the four
// interlace passes (every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from
// 1), passes that start below the bottom skipped. Lines beyond the last row are dropped.
class RowWriter {
public:
    RowWriter(DibImage& picture, bool interlaced)
        : pic_(picture), height_(picture.height()), bpp_(picture.bpp()), interlaced_(interlaced)
    {
    }

    // True once every row has been stored.
    bool full() const { return done_ >= height_; }

    void put(const uint8_t* line, int n)
    {
        if (done_ >= height_)
            return;
        store(pic_.row(y_), line, n);
        ++done_;
        if (!interlaced_) {
            ++y_;
            return;
        }
        static constexpr int START[4] = {0, 4, 2, 1};
        static constexpr int STEP[4] = {8, 8, 4, 2};
        y_ += STEP[pass_];
        while (y_ >= height_ && pass_ < 3)
            y_ = START[++pass_];
        if (y_ >= height_)
            done_ = height_;
    }

private:
    void store(uint8_t* row, const uint8_t* line, int n) const
    {
        switch (bpp_) {
        case 8: std::memcpy(row, line, std::size_t(n)); break;
        case 4:
            for (int x = 0; x < n; ++x) {
                uint8_t& b = row[x >> 1];
                const uint8_t v = line[x] & 0x0F;
                b = (x & 1) ? uint8_t((b & 0xF0) | v) : uint8_t((b & 0x0F) | v << 4);
            }
            break;
        default:
            for (int x = 0; x < n; ++x) {
                const uint8_t bit = uint8_t(0x80 >> (x & 7));
                row[x >> 3] = line[x] ? uint8_t(row[x >> 3] | bit) : uint8_t(row[x >> 3] & ~bit);
            }
            break;
        }
    }

    DibImage& pic_;
    int height_;
    int bpp_;
    bool interlaced_;
    int pass_ = 0;
    int y_ = 0;
    int done_ = 0;
};

}  // namespace

int gif_lzw_decode(GifCursor& in, DibImage& picture, bool interlaced, uint64_t& codes)
{
    if (in.at_end())
        return -1;
    const int min_size = in.data[in.pos++];
    if (min_size < 2 || min_size > 8)
        return gif_skip_blocks(in) ? 0 : -1;
    const int clear = 1 << min_size;
    const int end = clear + 1;
    const int first_free = clear + 2;
    int size = min_size + 1;
    int slot = first_free;
    int limit = 1 << size;

    std::array<uint16_t, LZW_TABLE> prefix{};
    std::array<uint8_t, LZW_TABLE> suffix{};
    std::array<uint8_t, LZW_TABLE + 1> stack{};
    for (int i = 0; i < clear; ++i)
        suffix[std::size_t(i)] = uint8_t(i);

    const int width = picture.width();
    std::vector<uint8_t> line(std::size_t(width) + 1);
    int filled = 0;
    RowWriter rows(picture, interlaced);
    CodeReader reader(in);

    int prev = -1;  // no previous code: after a clear code (or at the start)
    int first = 0;  // first pixel of the previous code's string
    int result = 1;
    for (;;) {
        int code = reader.next(size);
        if (code < 0)  // the terminator (or the file's end) is already behind the walk
            return reader.cut() ? -1 : 0;
        if (code == end)
            break;
        ++codes;
        if (code == clear) {
            size = min_size + 1;
            slot = first_free;
            limit = 1 << size;
            prev = -1;
            continue;
        }
        int sp = 0;
        if (prev < 0) {
            if (code >= slot)
                code = 0;  // no string can be meant yet
            stack[0] = uint8_t(code);
            sp = 1;
            prev = first = code;
        } else {
            if (code > slot) {  // a code the table does not hold yet: broken data
                result = 0;
                break;
            }
            const int in_code = code;
            if (code == slot) {
                stack[std::size_t(sp++)] = uint8_t(first);
                code = prev;
            }
            // Every entry's prefix is a smaller code, so the walk ends within the table.
            while (code >= first_free) {
                stack[std::size_t(sp++)] = suffix[std::size_t(code)];
                code = prefix[std::size_t(code)];
            }
            stack[std::size_t(sp++)] = uint8_t(code);
            first = code;
            if (slot < limit) {
                suffix[std::size_t(slot)] = uint8_t(first);
                prefix[std::size_t(slot)] = uint16_t(prev);
                ++slot;
            }
            if (slot >= limit && size < 12) {
                limit <<= 1;
                ++size;
            }
            prev = in_code;
        }
        while (sp > 0) {
            const int take = std::min(sp, width - filled);
            for (int i = 0; i < take; ++i)
                line[std::size_t(filled + i)] = stack[std::size_t(sp - 1 - i)];
            sp -= take;
            filled += take;
            if (filled == width) {
                rows.put(line.data(), width);
                filled = 0;
            }
        }
        if (rows.full())
            break;  // the rest of the data is skipped, not expanded
    }
    // A line the data leave unfinished is stored without its last pixel.
    if (result && filled > 0)
        rows.put(line.data(), filled - 1);
    if (!reader.ended() && !gif_skip_blocks(in))
        return -1;
    return result;
}
