// The upload file: the byte stream that programs a module with a finished memory image.
// It is sent to the module unchanged, so it is itself a run of display commands: a text
// header (clear the screen, name the model and title, draw two progress bars), one
// memory-programming record per block of the image, each advancing bar 1, and a closing
// record.
//
// The record form, the block rule and the closing record differ between the compilers of
// the suite; each describes them with one UploadFormat and builds its own header text (the
// Zolt compiler: zolt_upload.h).
//
// Typical use:
//   UploadFile up;
//   up.block_size = upload_block_size(done.length, format);
//   up.header = ...;                                   // the build's header text
//   upload_add_records(up, format, 0, 0, done.length); // the whole image from address 0
//   upload_write(ctx, ctx.upload_path, format, up, upload_image_part(up, ctx.image.bytes));
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "frontend/flash_bytes.h"

struct CompileContext;

struct UploadFormat {
    int32_t block_unit = 256;              // the block size is a multiple of this ...
    int32_t max_blocks = 240;              // ... the smallest for which length / size <= max_blocks
    int32_t record_boundary = 256;         // a record ends where address % boundary returns to 0
    std::span<const uint8_t> record_lead;  // the record's first bytes; its number follows
    int32_t first_number = 0;              // number of the first record
    uint8_t area = 'E';                    // ESC '&' area: 'E' EEPROM, 'D' data flash (records
                                           // of a section: the section's)
    int address_bytes = 2;                 // width of the record's address and length fields
    std::span<const uint8_t> closing;      // the closing record
};

// One memory-programming record: the image bytes offset .. offset+length-1 go to address
// (in the area's address units) of area (0: the format's).
struct UploadRecord {
    int32_t number = 0;
    uint32_t address = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
    uint8_t area = 0;
};

// One area of an image written as records: the image bytes offset .. offset+length-1, whose
// first byte has the byte address address in the area; a record's address field holds its
// byte address / address_unit.
struct UploadSection {
    uint8_t area = 'E';
    uint32_t offset = 0;
    uint32_t length = 0;
    uint32_t address = 0;
    uint32_t address_unit = 1;
};

struct UploadFile {
    std::string header;  // the header texts, in file order
    int32_t block_size = 256;
    std::vector<UploadRecord> records;
    int32_t next_number = 0;  // number of the next record added
};

// The smallest multiple of format.block_unit for which length / size (integer division) is
// at most format.max_blocks.
int32_t upload_block_size(int64_t length, const UploadFormat& format);

// Adds the records for image bytes offset .. offset+length-1 written from address on: each
// record takes up to the block size, ending early where address % record_boundary returns
// to 0, so every record but a section's last ends on a boundary. Numbers go on from
// file.next_number (set it to format.first_number before the first section).
void upload_add_records(UploadFile& file, const UploadFormat& format, uint32_t address,
                        uint32_t offset, uint32_t length);

// upload_add_records for one area: the records take the section's area letter, the record
// boundary counts in byte addresses, the address fields in the section's units.
void upload_add_section(UploadFile& file, const UploadFormat& format, const UploadSection& section);

// The command bytes in front of a record's data.
std::vector<uint8_t> upload_record_head(const UploadFormat& format, const UploadRecord& record);

// The whole file into out: header, every record with its image bytes, the closing record.
// False (out empty) when a record lies outside image: a broken build, as upload_add_records
// never makes one for a finished image.
bool upload_bytes(const UploadFormat& format, const UploadFile& file,
                  std::span<const uint8_t> image, std::vector<uint8_t>& out);

// The front part of image that the records read (offset 0 to the end of the last record,
// cut at the image's end): all upload_bytes needs, without holding the rest of a large image.
std::span<const uint8_t> upload_image_part(const UploadFile& file, const FlashBytes& image);

// Replaces the file at path as a whole (a failed write keeps the
// old file). A file that cannot be written is a counted error "Cannot write file %s !", a
// record outside the image one of its own. False when it was not written.
bool upload_write(CompileContext& ctx, const std::string& path, const UploadFormat& format,
                  const UploadFile& file, std::span<const uint8_t> image);
