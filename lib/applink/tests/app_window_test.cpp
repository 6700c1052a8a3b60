#include "applink/app_window.h"

#include <gtest/gtest.h>

// A simulator's title names the COM port it serves after its own title.
TEST(AppWindow, TheComPortASimulatorsTitleNames)
{
    const struct {
        const char* title;
        int port;
    } cases[] = {
        {"QV Zolt436-D simulator", 0},
        {"QV Zolt436-D simulator COM3:115200 [Smallprotocol]", 3},
        {"QV LOM450-E simulator COM8:9600", 8},
        {"QV COM1: a model named so simulator COM2:19200", 2},
        {"QV LOM436-D simulator COM:9600", 0},
        {"QV LOM436-D simulator COM12", 0},
        {" COM7:", 7},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app_title_com_port(c.title), c.port) << c.title;
}
