// Pieces shared by the files of the link layer; not for callers.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>

#include "seriallink/com_config.h"

// Records a failure in pc.last and pc.error (the kind's words unless detail is given);
// returns false for the caller to pass on.
bool com_fail(PortConfig& pc, LinkError e, const std::string& detail = {});
// Records a success.
void com_ok(PortConfig& pc);

// Closes the device without draining and forgets it.
void com_drop_device(PortConfig& pc);
// Closes the programmer without draining and opens it again at the rate of the last open.
void com_reopen_programmer(PortConfig& pc);

// True when the caller asked to end the wait (pc.cancel).
bool com_cancelled(const PortConfig& pc);
// The caller's cancel as a stop of the device's waits for its output.
SerialStop com_stop(const PortConfig& pc);
// Calls pc.on_wait, where there is one: a wait on the line goes on.
void com_waiting(const PortConfig& pc);

// The device at path, whose inode is st (nothing for what is no character device).
ComDevice com_device_of(const std::string& path, const struct stat& st);
// Notes the open device in pc.opened (com_open).
void com_note_device(PortConfig& pc);

// com_open of a device only when `accept` takes the inode its name leads to (serial_open_if);
// `refused` words the failure for a path. Empty `accept`: com_open. held: at the rate the
// line's note names, as com_open_held.
bool com_open_checked(PortConfig& pc, int port, int baud,
                      const std::function<bool(const struct stat&)>& accept,
                      const std::function<std::string(const std::string& path)>& refused,
                      bool held = false);
// com_reopen, at the rate the line's note names when held.
bool com_reopen_as(PortConfig& pc, int port, int baud, bool held);
