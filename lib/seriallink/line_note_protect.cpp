// The write-protect test's byte in the line's note.
#include "seriallink/line_note.h"

bool line_note_protect(const PortConfig& pc, int address, int value, std::string* why)
{
    LineNote note;
    if (!line_note_load(pc, note)) {
        if (address < 0)
            return true;               // nothing noted, nothing to clear
        note = line_note_cleared(pc);  // a note of its own for this line
    } else if (address < 0 && note.protect_address < 0) {
        return true;
    }
    note.protect_address = address < 0 ? -1 : address;
    note.protect_value = address < 0 ? 0 : (value & 0xFF);
    return line_note_store(pc, note, why);
}
