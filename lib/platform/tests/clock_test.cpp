#include "platform/clock.h"

#include <gtest/gtest.h>

TEST(Clock, RealClockIsMonotonicAndSleepWaits)
{
    uint64_t a = clock_now_ms();
    clock_sleep_ms(20);
    uint64_t b = clock_now_ms();
    EXPECT_GE(b - a, 20u);
}

TEST(Clock, FakeClockMovesOnlyBySleepOrAdvance)
{
    {
        FakeClock fake(5000);
        EXPECT_EQ(clock_now_ms(), 5000u);
        clock_sleep_ms(30000);  // returns at once
        EXPECT_EQ(clock_now_ms(), 35000u);
        fake.advance(10);
        EXPECT_EQ(clock_now_ms(), 35010u);
        EXPECT_EQ(fake.slept(), 30000u);
    }
    // The real clock is back once the fake goes.
    EXPECT_NE(clock_now_ms(), 35010u);
}
