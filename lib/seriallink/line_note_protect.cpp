// The write-protect test's byte in the line's note.
#include "seriallink/com_link.h"
#include "seriallink/line_note.h"

bool line_note_protect(const PortConfig& pc, int address, int value, std::string* why)
{
    LineNote note;
    if (!line_note_load(pc, note)) {
        if (address < 0)
            return true;  // nothing noted, nothing to clear
        // A note of its own for this line: the module outside every command, the line free.
        note = LineNote{};
        note.rate = com_get_baud(pc) > 0 ? com_get_baud(pc) : pc.baud;
        note.protocol = pc.protocol;
        note.boot = line_note_boot();
        // A pseudo-terminal is noted by its device (line_note_read).
        if (pc.opened.pty) {
            note.device = pc.opened.rdev;
            note.made_ns = pc.opened.made_ns;
        }
    } else if (address < 0 && note.protect_address < 0) {
        return true;
    }
    note.protect_address = address < 0 ? -1 : address;
    note.protect_value = address < 0 ? 0 : (value & 0xFF);
    return line_note_store(pc, note, why);
}
