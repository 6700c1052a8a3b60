/*
 * Answers size queries from expressions by reading records back out of the image while it is being
 * built. A number leads through the picture or font table to an offset, which is checked against
 * the bytes written so far; one outside them gives 0 or no font. The object keeps a reference to
 * the context, which must outlive it.
 */
#include "wexo/wexo_resources.h"

#include <algorithm>

#include "platform/ascii.h"

namespace {

class WexoImageResources : public ExprResources {
public:
    explicit WexoImageResources(CompileContext& ctx) : ctx_(ctx) {}

    int32_t resource_extent(ExprResourceKind kind, int32_t number, int32_t, char selector) override
    {
        const FlashTable<int32_t>& table = ctx_.image.picture_table;
        if (kind != ExprResourceKind::Picture || number < 0 || size_t(number) >= table.size())
            return 0;
        std::span<const uint8_t> bytes = stored();
        const int32_t offset = table[size_t(number)];
        if (offset < 0 || size_t(offset) >= bytes.size())
            return 0;
        // A button stored as 0, 120, 40 is read from its second byte, a plain picture stored as
        // 120, 40 from its first; both give W 120 and H 40.
        const size_t at = size_t(offset) + (bytes[size_t(offset)] == 0 ? 1 : 0);
        if (at + 1 >= bytes.size())
            return 0;
        const char sel = ascii_upper(selector);
        return sel == 'W' ? bytes[at] : sel == 'H' ? bytes[at + 1] : 0;
    }

    const ExprFont* font(int32_t number, int32_t) override
    {
        const FlashTable<int32_t>& table = ctx_.image.font_table;
        if (number < 0 || size_t(number) >= table.size())
            return nullptr;
        std::span<const uint8_t> bytes = stored();
        const int32_t offset = table[size_t(number)];
        if (offset < 0 || size_t(offset) >= bytes.size())
            return nullptr;
        // The result points to the one font_ member, so the next call that parses a font
        // overwrites it.
        return expr_font_from_fh7(bytes.subspan(size_t(offset)), font_) ? &font_ : nullptr;
    }

private:
    // The image bytes written so far.
    std::span<const uint8_t> stored() const
    {
        const FlashImage& image = ctx_.image;
        // A negative length becomes 0 before the cast, which would otherwise make it huge.
        const size_t n = std::min(size_t(std::max(image.length, 0)), image.bytes.size());
        return image.bytes.view(0, n);
    }

    CompileContext& ctx_;
    ExprFont font_;
};

}  // namespace

std::unique_ptr<ExprResources> wexo_image_resources(CompileContext& ctx)
{
    return std::make_unique<WexoImageResources>(ctx);
}
