/*
 * Searches BAUD_RATES linearly in both lookups by rate.
 */
#include "seriallink/baud_rates.h"

int baud_index(int rate)
{
    for (int i = 0; i < BAUD_RATE_COUNT; ++i)
        if (BAUD_RATES[i] == rate)
            return i;
    return -1;
}

int baud_rate_of_index(int index)
{
    // The range check runs before the array access, so baud_index's -1 gives 0.
    return index >= 0 && index < BAUD_RATE_COUNT ? BAUD_RATES[index] : 0;
}

bool baud_rate_listed(long rate)
{
    for (int r : BAUD_RATES)
        if (r == rate)
            return true;
    return false;
}
