// The baud rates the suite offers, in the order of the module's rate index (the index its
// baud command carries): 0 1200, 1 2400, ... 7 115200, 8 230400, 9 460800, 10 921600.
#pragma once

#include <span>

constexpr int BAUD_RATES[] = {1200,  2400,   4800,   9600,   19200, 38400,
                              57600, 115200, 230400, 460800, 921600};
constexpr int BAUD_RATE_COUNT = int(std::size(BAUD_RATES));

// The rate's index, -1 for a rate that is not in the table.
int baud_index(int rate);
// The rate of an index, 0 outside the table.
int baud_rate_of_index(int index);
// Whether the rate is one of the table.
bool baud_rate_listed(long rate);
