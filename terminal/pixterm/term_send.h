// Sending files and module commands to the module on a port or the simulator alike.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "seriallink/module_link.h"
#include "term_state.h"

// How a file send ended: it went out (or was handed to the simulator), it stopped early (or
// there was nowhere to send it), or the file could not be opened (said on the console).
enum class TermSent { SENT, STOPPED, NO_FILE };

// Sends a named file: unquoted; a macro file of the newest series goes to the module's
// SD card (term_upload_macro), everything else through term_send_file.
TermSent term_send_by_type(Term& t, std::string name);

TermSent term_send_file(Term& t, const std::string& name);

// Bytes a raw send hands to the port at a time (which writes them in blocks of its block
// size): about a tenth of a second of the line, a whole number of blocks.
int term_raw_chunk(const PortConfig& pc);

// 1 when every byte went out. Progress is shown as a percentage; Esc (ALT+F4 also ends the
// program), a signal, or a module that makes no room within the time-out, ends the send.
int term_send_buffer(Term& t, const uint8_t* data, int64_t length);

// Uploads a macro file of the newest series into "/_temp" on the module and starts it, when
// the module took all of it; otherwise says that the upload stopped or failed (SENT only for
// a started macro).
TermSent term_upload_macro(Term& t, const std::string& name);

// True when a name may stand inside '<' '>' of a module command.
bool term_name_ok(const std::string& name);

// Strips a macro source down to its command lines (see the .cpp); returns the new length.
size_t term_filter_macro(std::vector<uint8_t>& text, bool make_ascii_line);
bool term_is_utf16_text(const std::vector<uint8_t>& text);

// The two clock packets for a local time.
std::vector<std::string> term_clock_packets(const std::tm& now);
void term_set_clock(Term& t);
