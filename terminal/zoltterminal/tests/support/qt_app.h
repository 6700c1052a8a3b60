// The one QApplication of a window test program, and waiting with the event loop running.
#pragma once

#include "eventually.h"

#include <functional>

class QApplication;

// Made on first use (offscreen unless the environment names another platform).
QApplication& test_app();

// Runs the event loop until pred holds (true) or ms pass (false). The longest gap between
// two turns of the loop goes to *gap_ms when given.
bool pump_events_until(const std::function<bool()>& pred, int ms = int(EVENTUALLY_DEADLINE.count()),
                       double* gap_ms = nullptr);
