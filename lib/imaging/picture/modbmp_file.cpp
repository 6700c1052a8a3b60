#include "imaging/picture/modbmp_file.h"

#include <cerrno>
#include <cstring>

#include "imaging/picture/dib.h"
#include "platform/file_io.h"

ImgStatus modbmp_read_file(const std::string& path, std::vector<uint8_t>& out, uint64_t limit)
{
    errno = 0;
    FileReadError why = FileReadError::NONE;
    if (file_read_all(path, out, limit, &why))
        return {};
    const int e = errno;
    if (why == FileReadError::OPEN)
        return {ImgError::READ, e ? std::strerror(e) : ""};
    return {ImgError::READ, file_read_error_message(why)};
}

ImgStatus modbmp_write_file(const std::string& path, std::span<const uint8_t> bytes)
{
    std::string why;
    if (file_write_replace(path, bytes, &why))
        return {};
    return {ImgError::WRITE, why};
}
