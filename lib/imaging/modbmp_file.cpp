/*
 * Turns the platform layer's success flags into 1 or 0 and caps reads at DIB_MAX_BLOCK.
 */
#include "imaging/modbmp_file.h"

#include "imaging/dib.h"
#include "platform/file_io.h"

int modbmp_read_file(const std::string& path, std::vector<uint8_t>& out)
{
    return file_read_all(path, out, DIB_MAX_BLOCK) ? 1 : 0;
}

int modbmp_write_file(const std::string& path, std::span<const uint8_t> bytes)
{
    return file_write_replace(path, bytes) ? 1 : 0;
}
