// The serial library's pseudo-terminal fixture for this folder's tests. Its temporary
// directory is called PtyTempDir here, beside the golden harness's TempDir.
#pragma once

#define TempDir PtyTempDir
#include "../../../../lib/seriallink/tests/support/pty_module.h"
#undef TempDir
