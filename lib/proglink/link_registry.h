// The link directory's list of endpoints ("windows").
//
// An endpoint with handle h is three files in the link directory:
//   h.lock  held with flock by the owner for the endpoint's life (a lock that can be taken
//           means the owner is gone: the endpoint is stale and is cleaned up),
//   h.sock  the owner's listening socket,
//   h.info  a small record (pid, activation stamp, class, title), replaced by rename.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

struct LinkEndpoint {
    uint32_t handle = 0;
    std::string cls;
    std::string title;
    pid_t pid = 0;
    uint64_t stamp = 0;  // activation stamp: larger = activated more recently
};

constexpr size_t LINK_CLASS_MAX = 255;
constexpr size_t LINK_TITLE_MAX = 511;

std::string link_endpoint_file(const std::string& dir, uint32_t handle, const char* ext);

// A fresh activation stamp (monotonic, shared by all processes of the machine).
uint64_t link_stamp_now();

// Writes the endpoint's record atomically. Class and title are cut to their maximum and
// control characters become blanks.
bool link_info_write(const std::string& dir, const LinkEndpoint& ep);

// Parses a record; false when it is not one.
bool link_info_parse(std::string_view text, LinkEndpoint& ep);

// Live endpoints, most recently activated first. Stale endpoints are removed on the way.
std::vector<LinkEndpoint> link_registry_list(const std::string& dir);

// A value that changes whenever an endpoint registers, renames itself or is removed (the
// directory's change time); 0 when the directory cannot be read. An endpoint whose program
// ended without removing itself does not change it.
uint64_t link_registry_stamp(const std::string& dir);

// True when handle names a live endpoint; fills *ep when given.
bool link_registry_get(const std::string& dir, uint32_t handle, LinkEndpoint* ep);
