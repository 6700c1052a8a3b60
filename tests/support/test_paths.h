// Where a test finds its folder's files and the built programs. The checkout and the build
// folder are looked up at run time, so no test object holds an absolute path of its own: a
// compiler cache then serves every checkout of the tree alike.
#pragma once

// The checkout's root joined with `relative` (a folder of the tree, "lib/imaging").
const char* dms_test_source_path(const char* relative);
// The folder of the built programs (build/<preset>/bin).
const char* dms_test_bin_dir();
