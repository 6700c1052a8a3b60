// A test's own view of the filesystems: a fresh process (fresh_process.h) with user and mount
// namespaces of its own, where the test mounts what it needs (a tiny filesystem to fill up, one
// made read-only) and where permissions stop nobody, as for root. What it mounts is gone with
// the process.
#pragma once

#include <functional>
#include <optional>
#include <string>

// Runs body in such a process: whether it passed (its checks are that process's, said on its
// output); nothing where the system makes no such namespaces.
//
// The process is this test program started again for the running case: the code of the case
// before the call runs there too (its temporary folders are that process's own), the body
// runs at the call, and nothing after the call runs there. A case may call it more than once.
std::optional<bool> in_own_mounts(const std::function<void()>& body);

// In such a process: mounts a tmpfs of kib KiB on the folder dir (which it makes). False when
// it cannot.
bool mount_small_fs(const std::string& dir, int kib);
// Fills the filesystem of the folder dir: a file that takes what room there is.
bool fill_fs(const std::string& dir);
// Makes the filesystem mounted on dir read-only.
bool make_read_only(const std::string& dir);
