// The serial library's pseudo-terminal module fixture, for this folder's tests.
#pragma once

#include "pty_module.h"
