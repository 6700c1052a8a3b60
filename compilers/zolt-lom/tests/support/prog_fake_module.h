// The serial library's memory module fixture, for this folder's tests and benchmarks.
#pragma once

#include "pty_memory_module.h"
