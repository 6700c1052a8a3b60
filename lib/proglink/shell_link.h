// Windows shell links (".lnk" files): the local path a link points to.
//
// A dropped or named ".lnk" file stands for its target. The reader takes what the terminals
// need and nothing more: the 76-byte header (size 0x4C and the shell-link class identifier),
// the optional target ID list (skipped), and the local base path of the link-information
// block. Every offset is checked against the block and the file, so a damaged or hostile
// link yields "no target" instead of a read beyond the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

enum class ShellLink {
    NOT_A_LINK,  // the bytes are no shell link (or are empty): the file is itself the file
    TARGET,      // a link with a local base path: see target
    NO_TARGET,   // a shell link without a usable local path
};

constexpr size_t SHELL_LINK_HEADER = 0x4C;
constexpr size_t SHELL_LINK_PATH_MAX = 255;

// The link's local base path as stored (Windows form, at most SHELL_LINK_PATH_MAX characters).
ShellLink shell_link_parse(std::span<const uint8_t> bytes, std::string& target);

// True when the name ends in ".lnk" in any letter case.
bool shell_link_name(std::string_view name);

// Reads the file and parses it (at most 1 MiB is looked at). A file that cannot be read gives
// NOT_A_LINK, so the caller's own open reports it.
ShellLink shell_link_read(const std::string& path, std::string& target);
