/*
 * Encodes LinkFrame values into byte vectors and decodes them again, checking the layout and what
 * the decoder refuses. One test makes a full round trip; the others start from an encoded frame
 * and vary a byte, the length or the control code. Everything stays in memory, with no link
 * opened.
 */
#include "proglink/link_wire.h"

#include <gtest/gtest.h>

TEST(LinkWire, FrameRoundTripsWithEveryFieldLittleEndian)
{
    LinkFrame f;
    f.kind = LINK_SEND;
    // Four different byte values make any swap of byte order visible.
    f.seq = 0x01020304;
    f.msg = 1024 + 50;
    f.wparam = 0xA1B2C3D4;
    f.lparam = 0x80000001;
    f.sender = 0x7FFFFFFF;
    // A negative result shows that the sign survives the trip through unsigned bytes.
    f.result = -2;
    std::vector<uint8_t> bytes;
    link_frame_encode(f, bytes);
    ASSERT_EQ(bytes.size(), LINK_FRAME_SIZE);
    EXPECT_EQ(bytes[0], 'L');
    EXPECT_EQ(bytes[1], 'K');
    EXPECT_EQ(bytes[4], 0x04);   // seq, lowest byte first
    EXPECT_EQ(bytes[12], 0xD4);  // wparam
    LinkFrame back;
    ASSERT_EQ(link_frame_decode(bytes, back), LinkDecode::FRAME);
    EXPECT_EQ(back.kind, f.kind);
    EXPECT_EQ(back.seq, f.seq);
    EXPECT_EQ(back.msg, f.msg);
    EXPECT_EQ(back.wparam, f.wparam);
    EXPECT_EQ(back.lparam, f.lparam);
    EXPECT_EQ(back.sender, f.sender);
    EXPECT_EQ(back.result, f.result);
}

TEST(LinkWire, DecoderRejectsWhatIsNotAFrame)
{
    struct Case {
        const char* what;
        size_t offset;
        uint8_t value;
        size_t keep;
        LinkDecode expect;
    };
    // The kind lies at offsets 2 and 3, low byte first: a 1 at offset 3 adds 256, which a decoder
    // reading only the low byte would miss.
    const Case cases[] = {
        {"good", 0, 'L', LINK_FRAME_SIZE, LinkDecode::FRAME},
        {"one byte short", 0, 'L', LINK_FRAME_SIZE - 1, LinkDecode::NEED_MORE},
        {"empty", 0, 'L', 0, LinkDecode::NEED_MORE},
        {"bad magic", 0, 'X', LINK_FRAME_SIZE, LinkDecode::BAD},
        {"kind 0", 2, 0, LINK_FRAME_SIZE, LinkDecode::BAD},
        {"kind 5", 2, 5, LINK_FRAME_SIZE, LinkDecode::BAD},
        {"kind in high byte", 3, 1, LINK_FRAME_SIZE, LinkDecode::BAD},
    };
    for (const Case& c : cases) {
        LinkFrame f;
        f.kind = LINK_POST;
        std::vector<uint8_t> bytes;
        link_frame_encode(f, bytes);
        // Changed before the cut, while the frame has its full size, so the offset is valid even
        // when keep is 0.
        bytes[c.offset] = c.value;
        bytes.resize(c.keep);
        LinkFrame out;
        EXPECT_EQ(link_frame_decode(bytes, out), c.expect) << c.what;
    }
}

TEST(LinkWire, ControlFramesCarryOnlyKnownRequests)
{
    for (uint32_t code : {0u, 1u, 2u, 3u, 0xFFFFFFFFu}) {
        LinkFrame f;
        f.kind = LINK_CTRL;
        f.msg = code;
        std::vector<uint8_t> bytes;
        link_frame_encode(f, bytes);
        LinkFrame out;
        bool known = code == LINK_CTRL_ACTIVATE || code == LINK_CTRL_CLOSE;
        EXPECT_EQ(link_frame_decode(bytes, out), known ? LinkDecode::FRAME : LinkDecode::BAD)
            << code;
    }
}
