// The simulator's rings between the host side and the firmware thread: the input ring (bytes
// for the interpreter), the output ring (bytes for the host) and the key ring (keys typed for
// a registered terminal). They are the suite's byte rings (seriallink/byte_ring.h).
#pragma once

#include <cstddef>

#include "seriallink/byte_ring.h"

constexpr size_t RING_BYTES = 80000;  // input and output rings
constexpr size_t KEY_RING_BYTES = 64;
