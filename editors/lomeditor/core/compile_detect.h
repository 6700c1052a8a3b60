// What a macro source's first lines say about its compile: the module family (the section
// of commands.ini the family line begins with) and the download port.
#pragma once

#include "families.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t IDE_FAMILY_CHARS = 19;  // characters of each line the family scan reads
constexpr size_t IDE_PORT_LINES = 30;    // lines the port scan reads
constexpr size_t IDE_PORT_CHARS = 49;    // characters of each of those lines
constexpr int IDE_PROGRAMMER_PORT = 5512;

// The family of the first line that begins (after blanks and control characters, compared
// without regard to case) with a family name; lines that begin with anything but a letter
// and letter-initial lines of no family are passed over. 0 when none.
// *line (when given) receives the index of the family line.
int ide_detect_family(const std::vector<std::string>& lines,
                      const std::vector<CompilerFamily>& families, size_t* line = nullptr);

// Looks a serial device up by a text its name contains: its COM number, 0 or less when none.
using IdePortLookup = std::function<int(const std::string& name)>;

// The download port named in the first 30 lines: the last "COM n" line gives the COM
// candidate, the last USB "name" line the USB candidate (5512 when the name holds "5512-",
// else the device found by its name, then by the programmers' names); the USB candidate wins
// when above 0. 0 when no line names a port.
int ide_detect_download_port(const std::vector<std::string>& lines, const IdePortLookup& lookup);
