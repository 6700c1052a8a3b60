/*
 * Packs and unpacks a file of two blocks, each framed by a length and a check sum. Reading goes
 * from the path through ins_file_read to ins_file_parse, which has ins_image_block_view check the
 * first block before it looks for the second. Writing has ins_file_bytes build the whole file in
 * memory and hands it on in one call. Lengths come from the file itself, so sums with them are
 * made in 64 bits and compared with the real size before the block is touched.
 */
#include "ins_file.h"

#include "imaging/picture/byteio.h"
#include "imaging/picture/dib.h"
#include "imaging/formats/i16_block.h"
#include "ins_settings.h"
#include "platform/crc16.h"
#include "platform/file_io.h"

namespace {

constexpr uint64_t LENGTH_SIZE = 4;
constexpr uint64_t CRC_SIZE = 2;

}  // namespace

uint64_t ins_file_max_size()
{
    return 3 * (LENGTH_SIZE + CRC_SIZE) + InstrumentImageBlock::MAX_OFFSET + INS_SETTINGS_SIZE +
           INS_PICTURES * DIB_MAX_BLOCK;
}

InsImageBlockView ins_image_block_view(std::span<const uint8_t> file)
{
    InsImageBlockView v;
    if (file.size() < LENGTH_SIZE)
        return v;
    const uint64_t l1 = get_le32(file.data());
    // l1 is 64 bits wide, so the largest stored length, 0xFFFFFFFF, gives 4294967301 here instead
    // of wrapping to 5.
    if (file.size() < LENGTH_SIZE + l1 + CRC_SIZE)
        return v;
    v.block = file.subspan(LENGTH_SIZE, size_t(l1));
    v.computed_crc = crc16_value(v.block);
    v.stored_crc = get_le16(file.data() + LENGTH_SIZE + l1);
    v.error = v.computed_crc == v.stored_crc ? InsError::NONE : InsError::IMAGE_CRC;
    return v;
}

InsError ins_file_parse(std::span<const uint8_t> file, InstrumentFile& record)
{
    // The old blocks are released before file is read, so file must not point into the record's
    // own vectors.
    ins_file_free(record);
    const InsImageBlockView first = ins_image_block_view(file);
    if (first.error != InsError::NONE)
        return first.error;
    const uint64_t l1 = first.block.size();
    const uint64_t size = file.size();
    // With L1 = 300, sizes 306 to 310 end here; from 311 on, the four bytes of L2 at 306 can be
    // read.
    if (size <= l1 + 2 * LENGTH_SIZE + CRC_SIZE) {
        record.image_block.assign(first.block.begin(), first.block.end());
        return InsError::NO_SETTINGS;
    }
    const uint64_t at = LENGTH_SIZE + l1 + CRC_SIZE;
    const uint64_t l2 = get_le32(file.data() + at);
    if (size - l1 != l2 + 2 * (LENGTH_SIZE + CRC_SIZE))
        return InsError::LENGTHS;
    const std::span<const uint8_t> second = file.subspan(size_t(at + LENGTH_SIZE), size_t(l2));
    if (crc16_value(second) != get_le16(file.data() + at + LENGTH_SIZE + l2))
        return InsError::SETTINGS_CRC;
    record.image_block.assign(first.block.begin(), first.block.end());
    record.settings_block.assign(second.begin(), second.end());
    return InsError::NONE;
}

InsError ins_file_read(const std::string& path, InstrumentFile& record)
{
    std::vector<uint8_t> bytes;
    if (!file_read_all(path, bytes, ins_file_max_size()))
        return InsError::OPEN;
    return ins_file_parse(bytes, record);
}

std::vector<uint8_t> ins_file_bytes(const InstrumentFile& record)
{
    std::vector<uint8_t> out;
    out.reserve(record.image_block.size() + record.settings_block.size() +
                2 * (LENGTH_SIZE + CRC_SIZE));
    for (const std::vector<uint8_t>* block : {&record.image_block, &record.settings_block}) {
        // Holds the 4-byte length first; its first two bytes then serve for the CRC.
        uint8_t field[LENGTH_SIZE];
        put_le32(field, uint32_t(block->size()));
        out.insert(out.end(), field, field + LENGTH_SIZE);
        out.insert(out.end(), block->begin(), block->end());
        put_le16(field, crc16_value(*block));
        out.insert(out.end(), field, field + CRC_SIZE);
    }
    return out;
}

InsError ins_file_write(const std::string& path, const InstrumentFile& record, std::string* why)
{
    PlatformFailure failure;
    const bool written = file_write_replace(path, ins_file_bytes(record), &failure);
    // The text is set after a success too, so the result and not the text tells whether the write
    // worked.
    if (why)
        *why = platform_failure_text(failure);
    return written ? InsError::NONE : InsError::WRITE;
}

void ins_file_free(InstrumentFile& record)
{
    record = InstrumentFile{};
}
