#include <gtest/gtest.h>

#include <string>

#include "platform/text_format.h"

namespace {

TEST(TextFormat, FormatsWithoutCuttingLongTexts)
{
    EXPECT_EQ(text_format("%s: %3d,%6d bytes", "Macro", 7, 10), "Macro:   7,    10 bytes");
    EXPECT_EQ(text_format("%s", ""), "");
    // Far beyond any buffer the helpers had before: every byte arrives.
    const std::string path(5000, 'x');
    const std::string text = text_format("Cannot write File %s !", path.c_str());
    EXPECT_EQ(text.size(), path.size() + 20);
    EXPECT_EQ(text.substr(text.size() - 7), "xxxxx !");
    // Bytes of any value pass through, a zero byte written by %c included.
    EXPECT_EQ(text_format("%c%c", 0, 0xE9), std::string("\0\xE9", 2));
}

}  // namespace
