/*
 * Reads the fixed-position fields of a bitmap file's two headers into a record, then tests that
 * record against the caller's limits, returning at the first failure. The signature and minimum
 * length are tested before any field is read, since the reading itself has no bounds checks. Row
 * length, colour-table size and table end are derived from the stored fields on demand, in 64
 * bits, so the later checks build on the earlier ones.
 */
#include "imaging/codecs/bmp_probe.h"

#include "imaging/picture/byteio.h"

namespace {

// Field offsets of the file header.
constexpr uint32_t FILE_SIZE_AT = 2;
constexpr uint32_t PIXEL_OFFSET_AT = 10;

// The caller must have made sure that file holds at least BMP_HEADERS_SIZE bytes.
BmpHeader read_header(std::span<const uint8_t> file)
{
    const uint8_t* info = file.data() + BMP_FILE_HEADER_SIZE;
    BmpHeader h;
    h.file_size = get_le32(file.data() + FILE_SIZE_AT);
    h.pixel_offset = get_le32(file.data() + PIXEL_OFFSET_AT);
    h.header_size = get_le32(info + DIB_BI_SIZE);
    h.width = int32_t(get_le32(info + DIB_BI_WIDTH));
    h.height = int32_t(get_le32(info + DIB_BI_HEIGHT));
    h.bpp = uint16_t(get_le16(info + DIB_BI_BITCOUNT));
    h.compression = get_le32(info + DIB_BI_COMPRESSION);
    h.colours_used = get_le32(info + DIB_BI_CLRUSED);
    return h;
}

// The compressions the format defines for a depth; the limits may take only uncompressed rows.
bool compression_taken(const BmpHeader& h, const BmpProbeLimits& limits)
{
    switch (h.compression) {
    case DIB_BI_RGB: return true;
    case DIB_BI_RLE8: return !limits.uncompressed_only && h.bpp == 8;
    case DIB_BI_RLE4: return !limits.uncompressed_only && h.bpp == 4;
    case DIB_BI_BITFIELDS: return !limits.uncompressed_only && (h.bpp == 16 || h.bpp == 32);
    default: return false;
    }
}

bool run_length(const BmpHeader& h)
{
    return h.compression == DIB_BI_RLE8 || h.compression == DIB_BI_RLE4;
}

}  // namespace

uint64_t BmpHeader::stride() const
{
    // Rounds the row's bits up to whole 32-bit units: 3 pixels of 24 bits are 72 bits, (72 + 31) /
    // 32 = 3 units, 12 bytes. Widening width first keeps the product from overflowing.
    return width < 1 ? 0 : (uint64_t(width) * bpp + 31) / 32 * 4;
}

uint64_t BmpHeader::palette_entries() const
{
    if (bpp > 8)
        return 0;
    return colours_used ? colours_used : uint64_t(1) << bpp;
}

uint64_t BmpHeader::table_end() const
{
    // An 8-bit picture with a 40-byte header and colours_used 0 gives 14 + 40 + 4 * 256 = 1078.
    uint64_t end = uint64_t(BMP_FILE_HEADER_SIZE) + header_size + 4 * palette_entries();
    if (header_size == DIB_HEADER_SIZE && compression == DIB_BI_BITFIELDS)
        end += 12;  // the three masks behind a 40-byte header
    return end;
}

uint32_t BmpHeader::table_entries() const
{
    const uint64_t tables_at = uint64_t(BMP_FILE_HEADER_SIZE) + header_size;
    // Rounds down, so a partial entry is not counted; masks behind a 40-byte header count as
    // entries too.
    return pixel_offset > tables_at ? uint32_t((pixel_offset - tables_at) / 4) : 0;
}

bool bmp_signature(std::span<const uint8_t> file)
{
    return file.size() >= 2 && file[0] == 'B' && file[1] == 'M';
}

BmpProbeError bmp_probe(std::span<const uint8_t> file, BmpHeader& header,
                        const BmpProbeLimits& limits)
{
    if (!bmp_signature(file))
        return BmpProbeError::NOT_BMP;
    if (file.size() < BMP_HEADERS_SIZE)
        return BmpProbeError::SHORT;
    header = read_header(file);
    const BmpHeader& h = header;
    const uint64_t length = file.size();

    if (length > limits.max_file_bytes)
        return BmpProbeError::FILE_TOO_LARGE;
    // Must match exactly, so extra bytes after the declared size are refused as well.
    if (h.file_size != length)
        return BmpProbeError::FILE_SIZE;
    if (h.pixel_offset >= length)
        return BmpProbeError::PIXEL_OFFSET;
    if (const ImgStatus s = img_size_check(limits.sides, h.width, h.rows()); !s)
        return s.error == ImgError::TOO_LARGE ? BmpProbeError::TOO_LARGE : BmpProbeError::EMPTY;

    // The subtraction cannot wrap: the length check above guarantees at least BMP_HEADERS_SIZE
    // bytes.
    if (h.header_size < DIB_HEADER_SIZE || h.header_size > length - BMP_FILE_HEADER_SIZE)
        return BmpProbeError::HEADER_SIZE;
    if (!bmp_depth_in(limits.depths & BMP_DEPTHS_KNOWN, h.bpp))
        return BmpProbeError::BIT_DEPTH;
    if (!compression_taken(h, limits))
        return BmpProbeError::COMPRESSION;
    if ((h.bpp <= 8 && h.colours_used > (1u << h.bpp)) || h.palette_entries() > limits.max_palette)
        return BmpProbeError::PALETTE;

    if (h.pixel_offset < h.table_end())
        return BmpProbeError::PIXEL_DATA;
    // Run-length rows have no fixed stored size, so their extent cannot be tested from the header.
    if (!run_length(h) && h.pixel_offset + h.stride() * uint64_t(h.rows()) > length)
        return BmpProbeError::PIXEL_DATA;
    return BmpProbeError::NONE;
}
