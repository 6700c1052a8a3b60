// Single instance: one lock per key in the link directory.
//
// The first program to start with a key holds its lock for its whole life; a second start
// finds it taken, waits for the first one's endpoint to show up (it may be starting at this
// very moment), hands its command line over and ends.
#pragma once

#include "proglink/link_core.h"

#include <string>
#include <string_view>

struct InstanceLock {
    int fd = -1;
    InstanceLock() = default;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();
};

// The lock file's name for a key: characters other than letters, digits, '-', '_' and '.'
// become '_', so a key can never reach outside the link directory.
std::string instance_lock_name(std::string_view key);

// Takes the key's lock. True when this program is the first instance (the lock is held by
// lock until it is destroyed); false when another program holds it or on an error.
bool instance_claim(Link& link, std::string_view key, InstanceLock& lock);

// Waits up to timeout_ms (serving the link meanwhile) for an endpoint of class cls; its
// handle, or 0.
uint32_t instance_wait_owner(Link& link, std::string_view cls, int timeout_ms);
