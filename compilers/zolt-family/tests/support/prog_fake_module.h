// The serial library's memory module fixture, for this folder's tests and benchmarks.
#pragma once

#include "pty_memory_module.h"

#include "frontend/prog_profile.h"

// Programmer waits short enough for tests, long enough for a loaded machine.
ProgTiming prog_test_timing();

// A compiler's link on the pseudo-terminal (its COM3), with short frame waits.
PortConfig prog_test_port(const LinkSetup& link, PtyPair& pty, PtyTempDir& ports);
