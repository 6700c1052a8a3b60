// CRC-16 with polynomial 0x1021 from either start value: known check values, and the check
// value over data and its stored CRC.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/crc16.h"

namespace {

uint16_t crc_of(const std::string& text, uint16_t start)
{
    return crc16_value(std::vector<uint8_t>(text.begin(), text.end()), start);
}

}  // namespace

TEST(Crc16, KnownValues)
{
    struct Case {
        std::string text;
        uint16_t start;
        uint16_t crc;
    } cases[] = {
        {"", CRC16_XMODEM_START, 0x0000},
        {"123456789", CRC16_XMODEM_START, 0x31C3},
        {"A", CRC16_XMODEM_START, 0x58E5},
        {std::string(1, '\0'), CRC16_XMODEM_START, 0x0000},
        {std::string(2, '\xFF'), CRC16_XMODEM_START, 0x1D0F},
        {"", CRC16_CCITT_START, 0xFFFF},
        {"123456789", CRC16_CCITT_START, 0x29B1},
        {"A", CRC16_CCITT_START, 0xB915},
    };
    for (const Case& c : cases)
        EXPECT_EQ(crc_of(c.text, c.start), c.crc)
            << "text of " << c.text.size() << " bytes from " << c.start;
}

TEST(Crc16, StoredCrcFedAfterItGivesTheCheckValue)
{
    uint16_t reg = CRC16_XMODEM_START;
    for (char c : std::string("123456789"))
        crc16_update(reg, uint8_t(c));
    ASSERT_EQ(reg, 0x31C3);
    crc16_update(reg, 0xC3);  // low byte first, as the image stores it
    crc16_update(reg, 0x31);
    EXPECT_EQ(reg, 0xBAFE);
}

TEST(Crc16, StartValueIsTheCallers)
{
    // Feeding in two pieces equals feeding at once: the register carries the state.
    std::vector<uint8_t> all = {1, 2, 3, 4, 5, 6, 7, 8};
    uint16_t whole = CRC16_XMODEM_START;
    crc16_feed(whole, all);
    uint16_t parts = CRC16_XMODEM_START;
    crc16_feed(parts, std::span(all).first(3));
    crc16_feed(parts, std::span(all).subspan(3));
    EXPECT_EQ(parts, whole);
}
