// A test's own view of the filesystems: a child process with user and mount namespaces of its
// own, where the test mounts what it needs (a tiny filesystem to fill up, one made read-only)
// and where permissions stop nobody, as for root. What it mounts is gone with the child.
#pragma once

#include <functional>
#include <optional>
#include <string>

// Runs body in such a child (its checks are the child's, said on its output): whether it
// passed; nothing where the system makes no such namespaces.
std::optional<bool> in_own_mounts(const std::function<void()>& body);

// In such a child: mounts a tmpfs of kib KiB on the folder dir (which it makes). False when
// it cannot.
bool mount_small_fs(const std::string& dir, int kib);
// Fills the filesystem of the folder dir: a file that takes what room there is.
bool fill_fs(const std::string& dir);
// Makes the filesystem mounted on dir read-only.
bool make_read_only(const std::string& dir);
