// The Zolt450 compiler's pictures: keyword, #UL data and their sizes read back.
#include "zolt450/zolt450_pictures.h"

#include <algorithm>

#include "frontend/enc_bytes.h"
#include "frontend/expr_context.h"
#include "frontend/flash_image.h"
#include "frontend/report.h"
#include "frontend/source_names.h"
#include "zolt-family/bh7_picture.h"

namespace {

constexpr int32_t PAGE_NUMBERS = 256;

// The depth test guards the flag byte: outside 1-bit pictures a nonzero value there does not mark
// a double picture.
bool is_double(const Bh7Picture& pic)
{
    return pic.bpp == 1 && pic.bytes[BH7_DOUBLE_FLAG] != 0;
}

bool already_double(CompileContext& ctx, const std::string& path)
{
    report_error(ctx, text_format("<%s> is already a double-picture", path.c_str()));
    return false;
}

// The second picture of a double-picture line (the cursor before its '<'); first becomes
// the double picture: the second's header with the height doubled and the flag set, the
// second's rows, then the first's. False after a reported error.
bool make_double(CompileContext& ctx, const std::string& first_path, Bh7Picture& first)
{
    if (is_double(first))
        return already_double(ctx, first_path);
    // The joined record needs one header and both sets of rows, so 2 * size less a header. If the
    // header took 16 bytes, two records of 1016 bytes would need 2016. The test assumes an equally
    // large second picture, so it can run before that file is read.
    const size_t size = first.bytes.size();
    const size_t room = flash_room(ctx.image);
    if (room < 2 * size - BH7_RECORD_HEADER) {
        report_error(ctx, "Picturefiles to big, not enough DATA-FLASH memory !");
        return false;
    }
    std::string path;
    if (!source_file_name(ctx, path))
        return false;
    report_output(ctx, text_format("Import Picture-File <%s>\r\n", path.c_str()), REPORT_ALL);
    Bh7Picture second;
    // The first picture's rows are still to be stored, so their size comes off the room. The
    // unsigned subtraction cannot wrap, because the test above left at least that much.
    if (!bh7_import_picture(ctx, path, Z450_PICTURE_FILE_LIMIT, room - (size - BH7_RECORD_HEADER),
                            second))
        return false;
    if (is_double(second))
        return already_double(ctx, path);
    if (second.width != first.width || second.height != first.height) {
        report_error(ctx, "Only two pictures with the same size are allowed!");
        return false;
    }
    // Byte 15 is the palette count of a colour picture: only monochrome ones can be joined.
    if (first.bpp != 1 || second.bpp != 1) {
        report_error(ctx, "Only monochrome pictures can be a double-picture !");
        return false;
    }
    std::vector<uint8_t> joined = std::move(second.bytes);
    joined.insert(joined.end(), first.bytes.begin() + BH7_RECORD_HEADER, first.bytes.end());
    // Stored low byte first: two pictures of 200 rows give 400, or 0x190, so byte 12 becomes 0x90
    // and byte 13 0x01.
    const uint32_t height = uint32_t(first.height) * 2;
    joined[12] = uint8_t(height);
    joined[13] = uint8_t(height >> 8);
    joined[BH7_DOUBLE_FLAG] = 1;
    // Replaced only here, so after any error the caller's picture is still the single one it
    // imported.
    first.bytes = std::move(joined);
    return true;
}

// Reads sizes from the image as built so far, not from the source files, so a picture can be
// measured once its keyword has filled the slot. It holds a reference to the context and must not
// outlive it.
class Z450Resources : public ExprResources {
public:
    explicit Z450Resources(CompileContext& ctx) : ctx_(ctx) {}

    int32_t resource_extent(ExprResourceKind kind, int32_t number, int32_t page,
                            char selector) override
    {
        // The upper bound keeps a number inside its page: 300 on page 0 would otherwise index page
        // 1's picture 44.
        if (kind != ExprResourceKind::Picture || number < 0 || number >= PAGE_NUMBERS)
            return 0;
        int32_t at = slot(number, page);
        // slot() also gives FLASH_UNSET for a page outside the range, so such a page falls back to
        // page 0 too.
        if (at == FLASH_UNSET && page != 0)
            at = slot(number, 0);
        return at == FLASH_UNSET ? 0 : bh7_picture_extent(stored(), at, selector);
    }

    // The pointer refers to the one font_ member, so a later call may overwrite what it shows. The
    // second argument has no effect.
    const ExprFont* font(int32_t number, int32_t) override
    {
        const FlashTable<int32_t>& fonts = ctx_.image.font_table;
        // Slot 0 holds the image length instead of a font, and a negative entry means no font is
        // stored.
        if (number < 1 || size_t(number) >= fonts.size() || fonts[size_t(number)] < 0)
            return nullptr;
        const std::span<const uint8_t> bytes = stored();
        const size_t at = size_t(fonts[size_t(number)]);
        if (at >= bytes.size() || !expr_font_from_fh7(bytes.subspan(at), font_))
            return nullptr;
        return &font_;
    }

private:
    int32_t slot(int32_t number, int32_t page) const
    {
        const FlashTable<int32_t>& table = ctx_.image.picture_table;
        if (page < 0 || page >= MACRO_PAGES)
            return FLASH_UNSET;
        // Pages lie one after another: number 5 on page 2 is entry 2 * 256 + 5 = 517.
        const size_t i = size_t(page * PAGE_NUMBERS + number);
        return i < table.size() ? table[i] : FLASH_UNSET;
    }

    std::span<const uint8_t> stored() const
    {
        const FlashImage& image = ctx_.image;
        // A negative length counts as 0, and one beyond the buffer is cut to the buffer's size.
        const size_t n = std::min(size_t(std::max(image.length, 0)), image.bytes.size());
        return image.bytes.view(0, n);
    }

    CompileContext& ctx_;
    ExprFont font_;
};

}  // namespace

void zolt450_picture_keyword(CompileContext& ctx, const KeywordEntry&)
{
    source_skip_word(ctx);
    if (!ctx.at_end())
        ++ctx.cursor;
    std::vector<uint8_t> numbers;
    expr_context_begin(ctx).page_suffix = true;
    const size_t given = parse_byte_list(ctx, numbers, ctx.profile.enc_dialect.list_limit);
    // Switched off before the count is tested, so the early return cannot leave page suffixes on
    // for later expressions.
    expr_context_begin(ctx).page_suffix = false;
    if (given == 0) {
        report_error(ctx, "No Picturenumber !");
        return;
    }
    const int32_t number = numbers[0];
    const int32_t page = enc_page_suffix(ctx);
    // This reference is held until the end of the function, so nothing called in between may
    // resize the table.
    int32_t& slot = ctx.image.picture_table[size_t(page * PAGE_NUMBERS + number)];
    if (slot != FLASH_UNSET) {
        report_error(ctx, text_format("Button/Picturenumber %d already exists !", number));
        return;
    }
    std::string path;
    if (!source_file_name(ctx, path))
        return;
    report_output(ctx, text_format("Import Picture-File <%s>\r\n", path.c_str()), REPORT_ALL);
    Bh7Picture picture;
    if (!bh7_import_picture(ctx, path, Z450_PICTURE_FILE_LIMIT, flash_room(ctx.image), picture))
        return;
    if (ctx.line.find('<', ctx.cursor) != std::string::npos && !make_double(ctx, path, picture))
        return;
    // Taken before the append, since the record begins at the old image end.
    const int32_t start = ctx.image.length;
    if (!flash_append_checked(ctx, picture.bytes))
        return;
    // The number is claimed only after the append succeeded, so a failed picture leaves it free.
    slot = start;
    ctx.resources.pictures += 1;
    ctx.resources.picture_bytes += int32_t(picture.bytes.size());
}

// No table slot is filled, so PICTURE_W and PICTURE_H cannot find this picture, and the resource
// counts stay as they were.
bool zolt450_picture_data(CompileContext& ctx, const std::string& path)
{
    Bh7Picture picture;
    return bh7_import_picture(ctx, path, Z450_PICTURE_FILE_LIMIT, flash_room(ctx.image), picture) &&
           flash_append_checked(ctx, picture.bytes);
}

std::unique_ptr<ExprResources> zolt450_image_resources(CompileContext& ctx)
{
    return std::make_unique<Z450Resources>(ctx);
}
