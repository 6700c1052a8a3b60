#include "proglink/shell_link.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A link as the shell writes one: header, optional ID list of id_bytes, link information
// with the local base path.
Bytes make_link(const std::string& path, bool id_list, bool link_info = true, size_t id_bytes = 6)
{
    Bytes b(0x4C, 0);
    put32(b, 0, 0x4C);
    const uint8_t clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    std::copy(std::begin(clsid), std::end(clsid), b.begin() + 4);
    put32(b, 20, (id_list ? 1u : 0u) | (link_info ? 2u : 0u));
    if (id_list) {
        b.push_back(uint8_t(id_bytes));
        b.push_back(uint8_t(id_bytes >> 8));
        b.insert(b.end(), id_bytes, 0xAA);
    }
    if (link_info) {
        size_t start = b.size();
        size_t volume = 28;  // a volume-ID block of 16 bytes lies between header and path
        size_t path_at = volume + 16;
        size_t total = path_at + path.size() + 1;
        b.resize(start + total, 0);
        put32(b, start, uint32_t(total));
        put32(b, start + 4, 28);
        put32(b, start + 8, 1);
        put32(b, start + 12, uint32_t(volume));
        put32(b, start + 16, uint32_t(path_at));
        std::copy(path.begin(), path.end(), b.begin() + long(start + path_at));
    }
    return b;
}

TEST(ShellLink, ReadsTheLocalPathWithAndWithoutIdList)
{
    std::string target;
    EXPECT_EQ(shell_link_parse(make_link("C:\\work\\demo.DF", false), target), ShellLink::TARGET);
    EXPECT_EQ(target, "C:\\work\\demo.DF");
    EXPECT_EQ(shell_link_parse(make_link("/srv/up.DF", true, true, 300), target),
              ShellLink::TARGET);
    EXPECT_EQ(target, "/srv/up.DF");
}

TEST(ShellLink, DamagedOrForeignBytesNeverReadPastTheFile)
{
    std::string target;
    EXPECT_EQ(shell_link_parse({}, target), ShellLink::NOT_A_LINK);
    Bytes text(100, 'x');
    EXPECT_EQ(shell_link_parse(text, target), ShellLink::NOT_A_LINK);
    // A link without a link-information block has no target (its path offset would be
    // read from wherever that block would lie).
    EXPECT_EQ(shell_link_parse(make_link("a", false, false), target), ShellLink::NO_TARGET);
    // An ID list longer than the file.
    Bytes cut = make_link("C:\\a.DF", true, true, 40);
    cut.resize(0x4C + 10);
    EXPECT_EQ(shell_link_parse(cut, target), ShellLink::NO_TARGET);
    // A path offset beyond the block, and a path without its terminating NUL.
    Bytes far = make_link("C:\\a.DF", false);
    put32(far, 0x4C + 16, 5000);
    EXPECT_EQ(shell_link_parse(far, target), ShellLink::NO_TARGET);
    Bytes open = make_link("C:\\a.DF", false);
    open.back() = 'x';
    EXPECT_EQ(shell_link_parse(open, target), ShellLink::NO_TARGET);
    EXPECT_TRUE(target.empty());
    // A path longer than 255 characters.
    EXPECT_EQ(shell_link_parse(make_link(std::string(300, 'p'), false), target),
              ShellLink::NO_TARGET);
}

TEST(ShellLink, NameTestIgnoresCase)
{
    EXPECT_TRUE(shell_link_name("x.LNK"));
    EXPECT_TRUE(shell_link_name("dir/y.lnk"));
    EXPECT_FALSE(shell_link_name("lnk"));
    EXPECT_FALSE(shell_link_name("x.lnk.DF"));
}

}  // namespace
