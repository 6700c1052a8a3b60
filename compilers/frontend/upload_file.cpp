// Upload files: block size, records, bytes.
#include "frontend/upload_file.h"

#include <algorithm>

#include "frontend/compile_context.h"
#include "frontend/compile_driver.h"
#include "frontend/compiler_profile.h"
#include "frontend/report.h"

// Cuts a finished image into numbered records and turns them into one byte stream. The block size
// comes first, then the sections are split into records that hold offsets rather than data, and
// the bytes are fetched when the stream is built, so those offsets must fit the image passed then.
// UploadFile carries the record number on from one section to the next. The stream is complete in
// memory before the write starts, so a bad record stops it before the path is touched.
int32_t upload_block_size(int64_t length, const UploadFormat& format)
{
    const int64_t unit = std::max<int32_t>(format.block_unit, 1);
    const int64_t max_blocks = std::max<int32_t>(format.max_blocks, 1);
    // length / size <= max  <=>  size > length / (max + 1)
    int64_t size = (length / (max_blocks + 1)) / unit * unit + unit;
    // The test size > unit comes first because it keeps the divisor size - unit above zero.
    while (size > unit && length / (size - unit) <= max_blocks)
        size -= unit;
    return int32_t(size);
}

void upload_add_section(UploadFile& file, const UploadFormat& format, const UploadSection& section)
{
    const uint32_t block = uint32_t(std::max(file.block_size, 1));
    const uint32_t boundary = uint32_t(std::max(format.record_boundary, 1));
    const uint32_t unit = std::max<uint32_t>(section.address_unit, 1);
    uint32_t address = section.address, offset = section.offset, length = section.length;
    while (length > 0) {
        uint32_t into = address % boundary;
        // With block 640 and boundary 64, address 16 gives 624 bytes up to 640, then full blocks
        // follow. With block 128 and boundary 256, address 200 gives 56 bytes up to 256. Either
        // way n is at least 1, so the loop ends.
        uint32_t n = block > into ? block - into : boundary - into;
        n = std::min(n, length);
        file.records.push_back(
            UploadRecord{file.next_number++, address / unit, offset, n, section.area});
        address += n;
        offset += n;
        length -= n;
    }
}

void upload_add_records(UploadFile& file, const UploadFormat& format, uint32_t address,
                        uint32_t offset, uint32_t length)
{
    upload_add_section(file, format, {format.area, offset, length, address, 1});
}

std::vector<uint8_t> upload_record_head(const UploadFormat& format, const UploadRecord& record)
{
    std::vector<uint8_t> head(format.record_lead.begin(), format.record_lead.end());
    // One byte holds the number, so 256 goes out as 0.
    head.push_back(uint8_t(record.number));
    head.insert(head.end(), {0x1B, '&', record.area != 0 ? record.area : format.area});
    for (uint32_t value : {record.address, record.length})
        for (int i = 0; i < format.address_bytes; ++i)
            head.push_back(uint8_t(value >> (8 * i)));
    head.push_back('W');
    return head;
}

std::span<const uint8_t> upload_image_part(const UploadFile& file, const FlashBytes& image)
{
    // The sum is taken in 64 bits because offset + length could wrap in 32.
    uint64_t end = 0;
    for (const UploadRecord& record : file.records)
        end = std::max(end, uint64_t(record.offset) + record.length);
    return image.view(0, size_t(std::min<uint64_t>(end, image.size())));
}

bool upload_bytes(const UploadFormat& format, const UploadFile& file,
                  std::span<const uint8_t> image, std::vector<uint8_t>& out)
{
    out.assign(file.header.begin(), file.header.end());
    for (const UploadRecord& record : file.records) {
        // Offset is compared first so that the subtraction cannot wrap. An image of 100 bytes
        // refuses offset 90 with length 20, as only 10 are left.
        if (record.offset > image.size() || image.size() - record.offset < record.length) {
            out.clear();
            return false;
        }
        std::vector<uint8_t> head = upload_record_head(format, record);
        out.insert(out.end(), head.begin(), head.end());
        auto data = image.subspan(record.offset, record.length);
        out.insert(out.end(), data.begin(), data.end());
    }
    out.insert(out.end(), format.closing.begin(), format.closing.end());
    return true;
}

bool upload_write(CompileContext& ctx, const std::string& path, const UploadFormat& format,
                  const UploadFile& file, std::span<const uint8_t> image)
{
    std::vector<uint8_t> bytes;
    if (!upload_bytes(format, file, image, bytes)) {
        report_error(
            ctx, text_format("Upload record outside the image, %s not written !", path.c_str()));
        return false;
    }
    return context_write_file(ctx, path, bytes,
                              text_format(ctx.profile.write_failure, path.c_str()));
}
