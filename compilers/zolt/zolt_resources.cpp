// The Zolt compiler's image as the expression stage reads it back.
#include "zolt/zolt_resources.h"

#include <algorithm>

#include "frontend/compile_context.h"
#include "frontend/expr_tables.h"
#include "platform/ascii.h"
#include "zolt/zolt_rows.h"

namespace {

// Answers the expression stage's questions about pictures and fonts from the image while it is
// still being compiled. A number is looked up in the picture or font table, and the offset found
// there leads into the written part of the image, where the size or font is decoded. The image is
// read anew for each question, so resources stored in between are seen. The object refers to the
// context and must not outlive it.
class ZoltImageResources : public ExprResources {
public:
    explicit ZoltImageResources(CompileContext& ctx) : ctx_(ctx) {}

    int32_t resource_extent(ExprResourceKind kind, int32_t number, int32_t, char selector) override
    {
        const FlashImage& image = ctx_.image;
        if (kind != ExprResourceKind::Picture || number < 0 ||
            static_cast<size_t>(number) >= image.picture_table.size())
            return 0;
        return zolt_picture_extent(stored(), image.picture_table[static_cast<size_t>(number)],
                                   zolt_row(ctx_.module_row).pictures, selector);
    }

    const ExprFont* font(int32_t number, int32_t) override
    {
        const FlashImage& image = ctx_.image;
        if (number < 0 || static_cast<size_t>(number) >= image.font_table.size())
            return nullptr;
        int32_t offset = image.font_table[static_cast<size_t>(number)];
        std::span<const uint8_t> bytes = stored();
        if (offset < 0 || static_cast<size_t>(offset) >= bytes.size())
            return nullptr;
        // The result points to the member font_, so the next font() call that gets this far may
        // overwrite it.
        return expr_font_from_fh7(bytes.subspan(static_cast<size_t>(offset)), font_) ? &font_
                                                                                     : nullptr;
    }

private:
    // The image bytes written so far.
    std::span<const uint8_t> stored() const
    {
        const FlashImage& image = ctx_.image;
        // A negative length counts as 0 and one beyond the buffer is cut to its size, so the view
        // stays inside the bytes.
        size_t n = std::min(static_cast<size_t>(std::max(image.length, 0)), image.bytes.size());
        return image.bytes.view(0, n);
    }

    CompileContext& ctx_;
    ExprFont font_;
};

}  // namespace

int32_t zolt_picture_extent(std::span<const uint8_t> image, int32_t offset,
                            ZoltPictureLayout layout, char selector)
{
    if (offset < 0 || offset == 0xFFFF || static_cast<size_t>(offset) >= image.size())
        return 0;
    size_t p = static_cast<size_t>(offset);
    int width = 0, height = 0;
    if (image[p] == 0 && layout == ZoltPictureLayout::Gryfon) {
        // Checking the height's index, the higher of the two, covers the width at p + 4 as well.
        if (p + 6 >= image.size())
            return 0;
        width = image[p + 4];
        height = image[p + 6];
    } else {
        if (image[p] == 0 && layout == ZoltPictureLayout::Plain)
            ++p;  // a button picture's marker byte
        if (p + 1 >= image.size())
            return 0;
        width = image[p];
        height = image[p + 1];
        // A button of height 40 is stored as 0x80 + 80 = 208; 208 & 127 is 80, and half of that is
        // 40. Exactly 128 is a plain picture's height and stays as it is.
        if (layout == ZoltPictureLayout::Zolt436 && height > 128)
            height = (height & 127) / 2;
    }
    char sel = ascii_upper(selector);
    return sel == 'W' ? width : sel == 'H' ? height : 0;
}

std::unique_ptr<ExprResources> zolt_image_resources(CompileContext& ctx)
{
    return std::make_unique<ZoltImageResources>(ctx);
}
