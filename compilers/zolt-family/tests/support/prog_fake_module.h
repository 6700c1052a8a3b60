// The serial library's memory module fixture, for this folder's tests and benchmarks.
#pragma once

#include <gtest/gtest.h>

#include <span>

#include "pty_memory_module.h"

#include "frontend/prog_profile.h"

// Programmer waits short enough for tests, long enough for a loaded machine.
ProgTiming prog_test_timing();

// A compiler's link on the pseudo-terminal (its COM3), with short frame waits.
PortConfig prog_test_port(const LinkSetup& link, PtyPair& pty, PtyTempDir& ports);

// An upload another program was sending on the pseudo-terminal (the compilers' COM3) at rate,
// raw or in the small protocol, in chunks, when it was killed at byte `at` of file: what it
// handed to the line has reached the module, and the line's note, kept as the send went, is
// all that is left of it (ports: the port table's folder, where the notes lie).
::testing::AssertionResult prog_feed_cut(PtyPair& pty, PtyTempDir& ports, const FakeEeprom& module,
                                         std::span<const uint8_t> file, size_t at, int rate,
                                         bool small);

// The middle of the first memory record's data in an upload file (ESC '&', the area letter,
// the address and the length in address_bytes bytes each, low byte first, 'W', the data); 0
// when the file holds no record of at least two data bytes.
size_t prog_first_record_middle(std::span<const uint8_t> file, int address_bytes);
