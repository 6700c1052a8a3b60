#include "seriallink/byte_ring.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ByteRing, ADisplayRingKeepsTheNewestBytes)
{
    ByteRing r(4);
    for (uint8_t b = 1; b <= 6; ++b)
        r.put_over(b);
    EXPECT_EQ(r.count(), 4u);
    EXPECT_EQ(r.dropped(), 2u);
    Bytes out;
    EXPECT_EQ(r.read_into(out, 10), 4u);  // no more than it holds
    EXPECT_EQ(out, (Bytes{3, 4, 5, 6}));
}

TEST(ByteRing, SkipAndReadIntoAcrossTheWrap)
{
    ByteRing r(5);
    EXPECT_EQ(r.write(Bytes{1, 2, 3, 4}), 4u);
    EXPECT_EQ(r.skip(3), 3u);  // the read index now sits near the end
    EXPECT_EQ(r.write(Bytes{5, 6, 7, 8}), 4u);
    Bytes out;
    EXPECT_EQ(r.read_into(out, 2), 2u);
    EXPECT_EQ(r.skip(100), 3u);  // only what is there
    EXPECT_EQ(out, (Bytes{4, 5}));
    EXPECT_EQ(r.count(), 0u);
    EXPECT_EQ(r.read_into(out, 1), 0u);
    EXPECT_EQ(r.get(), -1);
}

}  // namespace
