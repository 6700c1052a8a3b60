// Where the program link keeps its endpoints, and who may talk to them.
//
// Every endpoint of the link lives in one per-user directory: $DMS_LINK_DIR when set (tests
// give each case its own), else $XDG_RUNTIME_DIR/dmsuite, else /tmp/dmsuite-<uid>. The
// directory must be a real directory (not a symlink), owned by the user and closed to
// everybody else (mode 0700); a peer on a socket must run as the same user.
#pragma once

#include <string>
#include <sys/types.h>

#include "proglink/proglink_error.h"

// The directory the environment selects (not created, not checked).
std::string link_dir_default();

// Creates dir (mode 0700) when it is missing and checks it. Returns false with the reason in
// *why (when given) when the directory is unsafe or cannot be made.
bool link_dir_prepare(const std::string& dir, ProgLinkFailure* why = nullptr);

// Peer policy: only the same user may connect.
bool link_peer_allowed(uid_t peer, uid_t self);

// Reads the peer's credentials of a connected local socket and applies link_peer_allowed
// against this process's effective user. False when the credentials cannot be read.
bool link_peer_check_fd(int fd);
