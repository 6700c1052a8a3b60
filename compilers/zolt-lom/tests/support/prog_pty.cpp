// The serial library's pseudo-terminal fixture, built into this folder's tests.
#define TempDir PtyTempDir
#include "../../../../lib/seriallink/tests/support/pty_module.cpp"
#undef TempDir
