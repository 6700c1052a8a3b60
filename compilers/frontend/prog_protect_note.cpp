// The write-protect test's byte in the line's note: noted before the test changes it, cleared
// once it is back, and put back by the next programming of the port when a run never could.
#include "frontend/prog_steps.h"
#include "frontend/report.h"
#include "seriallink/com_link.h"
#include "seriallink/line_note.h"

namespace {

// A note that could not be written or cleared is said once a run (with whatever else of the line's
// note could not be written); the programming goes on.
void note_protect(ProgSession& s, int address, int value)
{
    if (!com_is_open(s.pc))
        return;
    std::string why;
    if (line_note_protect(s.pc, address, value, &why) || s.pc.note_failure_said)
        return;
    s.pc.note_failure_said = true;
    prog_say(s, REPORT_ALL, "%s\r\n", line_note_unwritten(why).c_str());
}

}  // namespace

int64_t prog_protect_address(const ProgSession& s)
{
    if (s.prof.protect_test == ProgProtectTest::NONE || s.row == s.prof.quiet_row)
        return -1;
    if (s.prof.protect_test == ProgProtectTest::AT_END)
        return s.memory_size;
    return s.prof.protect_address;
}

void prog_note_protect(ProgSession& s, uint32_t address, uint8_t value)
{
    note_protect(s, int(address), value);
}

void prog_protect_settled(ProgSession& s)
{
    note_protect(s, -1, 0);
}

void prog_restore_noted_protect(ProgSession& s)
{
    LineNote note;
    if (prog_interrupted() || !com_is_open(s.pc) || !line_note_load(s.pc, note) ||
        note.protect_address < 0)
        return;
    // Only the byte this programmer's own test changes, in a module it has found: a module of
    // another kind on the port keeps its memory, and the note its byte.
    const int64_t address = prog_protect_address(s);
    if (address < 0 || address != note.protect_address)
        return;
    // As the test puts it back; the module writes its memory before it takes the next command.
    if (!prog_write_area_byte(s, prog_protect_area(s.prof), uint32_t(address),
                              uint8_t(note.protect_value)) ||
        !prog_wait(s, s.t.protect_write_wait))
        return;
    prog_protect_settled(s);
}
