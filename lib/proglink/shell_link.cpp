/*
 * Walks a shell link from header to optional ID list to link information and copies out the local
 * path. Positions come from the file itself, so they are compared with the data before use. The
 * target is cleared first and filled only when TARGET is returned.
 */
#include "proglink/shell_link.h"

#include "platform/file_io.h"
#include "platform/path.h"

#include <cstring>
#include <vector>

namespace {

// 00021401-0000-0000-C000-000000000046 as stored (the first three fields little-endian).
constexpr uint8_t LINK_CLSID[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr uint32_t HAS_TARGET_ID_LIST = 1u << 0;
constexpr uint32_t HAS_LINK_INFO = 1u << 1;
constexpr uint32_t VOLUME_ID_AND_LOCAL_PATH = 1u << 0;
// Covers the path offset field at bytes 16 to 19, so that it can be read once this much is
// present.
constexpr size_t LINK_INFO_FIXED = 20;  // size, header size, flags, volume offset, path offset

uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

ShellLink shell_link_parse(std::span<const uint8_t> bytes, std::string& target)
{
    target.clear();
    if (bytes.size() < SHELL_LINK_HEADER || le32(bytes.data()) != SHELL_LINK_HEADER ||
        std::memcmp(bytes.data() + 4, LINK_CLSID, sizeof LINK_CLSID) != 0)
        return ShellLink::NOT_A_LINK;
    uint32_t flags = le32(bytes.data() + 20);
    size_t pos = SHELL_LINK_HEADER;
    if (flags & HAS_TARGET_ID_LIST) {
        if (pos + 2 > bytes.size())
            return ShellLink::NO_TARGET;
        // The list's 16-bit size does not count its own two bytes: a size of 20 moves pos from 76
        // to 98. It may pass the end of the data, which the next check catches before room is
        // subtracted.
        pos += 2 + (size_t(bytes[pos]) | size_t(bytes[pos + 1]) << 8);
    }
    if (!(flags & HAS_LINK_INFO) || pos + LINK_INFO_FIXED > bytes.size())
        return ShellLink::NO_TARGET;
    const uint8_t* info = bytes.data() + pos;
    size_t info_size = le32(info);
    size_t room = bytes.size() - pos;
    if (info_size < LINK_INFO_FIXED || info_size > room ||
        !(le32(info + 8) & VOLUME_ID_AND_LOCAL_PATH))
        return ShellLink::NO_TARGET;
    size_t path_offset = le32(info + 16);
    // The path must start behind the fixed fields and inside the block. With a block of 60 and an
    // offset of 28, 32 bytes are left to search for the terminator.
    if (path_offset < LINK_INFO_FIXED || path_offset >= info_size)
        return ShellLink::NO_TARGET;
    const uint8_t* p = info + path_offset;
    size_t left = info_size - path_offset;
    size_t n = 0;
    while (n < left && p[n] != 0)
        ++n;
    if (n == left || n == 0 || n > SHELL_LINK_PATH_MAX)
        return ShellLink::NO_TARGET;  // unterminated, empty or longer than a path may be
    target.assign(reinterpret_cast<const char*>(p), n);
    return ShellLink::TARGET;
}

bool shell_link_name(std::string_view name)
{
    // The length test comes first because size() - 4 would wrap around on a shorter name.
    return name.size() >= 4 && path_iequal(name.substr(name.size() - 4), ".lnk");
}

ShellLink shell_link_read(const std::string& path, std::string& target)
{
    std::vector<uint8_t> bytes;
    target.clear();
    if (!file_read_all(path, bytes, 1u << 20))
        return ShellLink::NOT_A_LINK;
    return shell_link_parse(bytes, target);
}
