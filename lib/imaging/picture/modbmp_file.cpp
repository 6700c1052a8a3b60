/*
 * Reads and writes whole files through the platform layer and turns its failures into READ or
 * WRITE with a reason.
 */
#include "imaging/picture/modbmp_file.h"

#include <cerrno>
#include <cstring>

#include "imaging/picture/dib.h"
#include "platform/file_io.h"

ImgStatus modbmp_read_file(const std::string& path, std::vector<uint8_t>& out, uint64_t limit)
{
    // Cleared so that an error left by an earlier call is not reported as this one's reason.
    errno = 0;
    PlatformError why = PlatformError::NONE;
    if (file_read_all(path, out, limit, &why))
        return {};
    const int e = errno;
    if (why == PlatformError::OPEN)
        return {ImgError::READ, e ? std::strerror(e) : ""};
    return {ImgError::READ, platform_error_message(why)};
}

ImgStatus modbmp_write_file(const std::string& path, std::span<const uint8_t> bytes)
{
    PlatformFailure why;
    if (file_write_replace(path, bytes, &why))
        return {};
    return {ImgError::WRITE, platform_failure_text(why)};
}
