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

namespace {

// A producer's mark: the bytes it stored are gone once gone_total() reaches stored_total()
// as it was after its write, whether they were taken, skipped, dropped from a full ring by
// put_over or cleared; bytes a full ring refused never count as stored.
TEST(ByteRing, TotalsTellWhenAWritersBytesHaveLeft)
{
    ByteRing r(4);
    EXPECT_EQ(r.write(Bytes{1, 2, 3, 4, 5}), 4u);
    EXPECT_EQ(r.stored_total(), 4u);
    EXPECT_FALSE(r.put(6));
    const uint64_t mark = r.stored_total();
    EXPECT_EQ(r.get(), 1);
    EXPECT_EQ(r.skip(1), 1u);
    EXPECT_EQ(r.gone_total(), 2u);
    for (uint8_t b = 7; b <= 9; ++b)
        r.put_over(b);  // the last pushes out 3
    EXPECT_LT(r.gone_total(), mark);
    r.put_over(10);  // and 4
    EXPECT_EQ(r.gone_total(), mark);
    EXPECT_TRUE(r.write_all(Bytes{}));
    r.clear();
    EXPECT_EQ(r.gone_total(), r.stored_total());
    EXPECT_EQ(r.stored_total(), 8u);
}

}  // namespace
