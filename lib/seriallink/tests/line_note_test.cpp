// The note a send leaves on its line: its text and the texts refused, what a load takes from a
// note of this line, another line or another boot, and the note a send keeps as it goes.
#include "seriallink/line_note.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "eventually.h"
#include "fresh_process.h"
#include "platform/clock.h"
#include "platform/file_io.h"
#include "platform/path.h"
#include "seriallink/com_link.h"
#include "seriallink/module_link.h"
#include "scoped_environment.h"
#include "support/pty_module.h"

namespace {

Bytes bytes_of(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

bool parses(const std::string& text, LineNote& out)
{
    const Bytes b = bytes_of(text);
    return line_note_parse(b, out);
}

Bytes stream_of_record();

// A note with every field away from its default.
LineNote full_note()
{
    LineNote n;
    n.rate = 19200;
    n.protocol = PROTOCOL_SMALL;
    n.chunk = 128;
    n.fill = {.bytes = 77, .numbers = 2, .ends_number = true, .lead = UploadLead::WAIT};
    n.most = {.bytes = 512, .numbers = 9, .ends_number = true, .lead = UploadLead::RATE};
    n.busy_until_ms = 123456789;
    n.boot = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
    n.device = 34816 + 5;
    n.made_ns = 1700000000123456789;
    n.protect_address = 0x022F;
    n.protect_value = 0xA5;
    return n;
}

// The note's text with the line that starts with word replaced by line ("" drops it).
std::string with_line(const std::string& word, const std::string& line)
{
    const std::string text = line_note_text(full_note());
    const size_t at = text.find("\n" + word + " ");
    if (at == std::string::npos)
        return text;
    const size_t end = text.find('\n', at + 1);
    return text.substr(0, at + 1) + (line.empty() ? "" : line + "\n") + text.substr(end + 1);
}

TEST(LineNoteText, ANoteReadsBackAsItWasWritten)
{
    LineNote edges = full_note();
    edges.protect_address = 0xFFFFFF;  // the highest address three bytes name
    edges.protect_value = 0;
    for (const LineNote& n : {LineNote{}, full_note(), edges}) {
        LineNote back;
        back.rate = -1;
        ASSERT_TRUE(parses(line_note_text(n), back)) << line_note_text(n);
        EXPECT_EQ(back, n);
    }
}

// The write-protect test's byte is a line of its own, written only when a byte is noted: a note
// without it (as older programs wrote them) holds no byte.
TEST(LineNoteText, TheProtectLineIsOptional)
{
    LineNote none = full_note();
    none.protect_address = -1;
    none.protect_value = 0;
    const std::string text = line_note_text(none);
    EXPECT_EQ(text.find("protect"), std::string::npos) << text;
    EXPECT_NE(line_note_text(full_note()).find("\nprotect 559 165\n"), std::string::npos)
        << line_note_text(full_note());
    LineNote back = full_note();
    ASSERT_TRUE(parses(with_line("protect", ""), back));
    EXPECT_EQ(back, none);
}

// A note written on another system (CRLF), padded to its length by an update in place,
// with a line a later program added, and a line-end-less last line: all read as the note.
TEST(LineNoteText, ToleratedFormsReadAsTheNote)
{
    const LineNote n = full_note();
    const std::string text = line_note_text(n);
    std::string crlf;
    for (const char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::pair<const char*, std::string> cases[] = {
        {"CRLF", crlf},
        {"padded with spaces", text + std::string(200, ' ')},
        {"trailing spaces on a line", with_line("rate", "rate 19200   ")},
        {"an unknown line", with_line("chunk", "chunk 128\nspeed 12")},
        {"no line end at the end", text.substr(0, text.size() - 1)},
        {"blank lines", with_line("busy", "\nbusy 123456789\n")},
    };
    for (const auto& [what, t] : cases) {
        LineNote back;
        ASSERT_TRUE(parses(t, back)) << what;
        EXPECT_EQ(back, n) << what;
    }
}

TEST(LineNoteText, WhatIsNoNoteIsRefused)
{
    const std::string text = line_note_text(full_note());
    const std::string body = text.substr(text.find('\n') + 1);
    std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"no magic line", body},
        {"another version's magic", "dmsuite line note 2\n" + body},
        {"the magic line not first", body + "dmsuite line note 1\n"},
        {"the magic line only", "dmsuite line note 1\n"},
        // Out of range.
        {"negative rate", with_line("rate", "rate -1")},
        {"rate beyond any line's", with_line("rate", "rate 100000001")},
        {"rate beyond 64 bits", with_line("rate", "rate 99999999999999999999")},
        {"unknown protocol", with_line("protocol", "protocol 3")},
        {"negative protocol", with_line("protocol", "protocol -1")},
        {"chunk beyond a frame", with_line("chunk", "chunk 65536")},
        {"negative fill", with_line("fill", "fill -1 0 0 0")},
        {"fill numbers beyond a command's", with_line("fill", "fill 0 256 0 0")},
        {"fill number end not 0 or 1", with_line("fill", "fill 0 0 2 0")},
        {"unknown lead", with_line("most", "most 0 0 0 3")},
        {"negative device", with_line("device", "device -5 1")},
        {"boot id beyond 64 characters", with_line("boot", "boot " + std::string(65, 'b'))},
        {"protect address negative", with_line("protect", "protect -1 0")},
        {"protect address beyond three bytes", with_line("protect", "protect 16777216 5")},
        {"protect value beyond a byte", with_line("protect", "protect 559 256")},
        {"protect value negative", with_line("protect", "protect 559 -1")},
        {"protect without its value", with_line("protect", "protect 559")},
        {"protect with a third number", with_line("protect", "protect 559 1 2")},
        // Junk and counts.
        {"junk after a number", with_line("rate", "rate 19200x")},
        {"a number glued to junk", with_line("busy", "busy 12abc")},
        {"a second number", with_line("rate", "rate 19200 1")},
        {"fill one short", with_line("fill", "fill 1 2 0")},
        {"fill one too many", with_line("fill", "fill 1 2 0 0 0")},
        {"device one short", with_line("device", "device 5")},
        {"no number", with_line("chunk", "chunk ")},
        {"a sign", with_line("rate", "rate +19200")},
        {"a tab for the space", with_line("rate", "rate\t19200")},
    };
    // Each field missing.
    for (const char* word : {"rate", "protocol", "chunk", "fill", "most", "busy", "boot", "device"})
        cases.emplace_back(std::string("no ") + word, with_line(word, ""));
    for (const auto& [what, t] : cases) {
        LineNote out = full_note();
        out.rate = 4711;
        EXPECT_FALSE(parses(t, out)) << what << ":\n" << t;
        EXPECT_EQ(out.rate, 4711) << what << ": a refused text changed the note";
    }
}

// ---- Loading and keeping the note of an open port

// A port open on a pseudo-terminal with its notes in a folder of its own.
class LineNoteOnPort : public ::testing::Test {
protected:
    PtyPair pty;
    PtyTempDir dir;
    PortConfig pc = link_on_pty(LinkSetup{}, pty, dir);

    void SetUp() override
    {
        pc.handshake = 0;
        pc.ports.notes_dir = dir / "notes";
        ASSERT_TRUE(com_open(pc, 3, 9600)) << com_last_error(pc);
        ASSERT_TRUE(pc.opened.pty);
    }
    void TearDown() override
    {
        FakeClock quick;
        com_close(pc);
    }
    // The note as this line's own: its device, this boot, busy a while yet.
    LineNote own(LineNote n = full_note()) const
    {
        n.device = pc.opened.rdev;
        n.made_ns = pc.opened.made_ns;
        n.boot = line_note_boot();
        n.busy_until_ms = line_note_now_ms() + 5000;
        return n;
    }
    // The note's file read as it is, without the rules of a load.
    bool file_note(LineNote& out) const
    {
        std::vector<uint8_t> bytes;
        return file_read_all(line_note_path(pc), bytes, 1 << 16) && line_note_parse(bytes, out);
    }
    bool any_note_file() const
    {
        std::error_code ec;
        return std::filesystem::exists(dir / "notes", ec) &&
               !std::filesystem::is_empty(dir / "notes", ec);
    }
};

TEST_F(LineNoteOnPort, NoNoteLoadsNothing)
{
    LineNote out;
    EXPECT_FALSE(line_note_load(pc, out));
}

TEST_F(LineNoteOnPort, ANoteOfThisLineLoadsAsStored)
{
    const LineNote n = own();
    ASSERT_TRUE(line_note_store(pc, n));
    EXPECT_EQ(line_note_path(pc).rfind(dir / "notes/", 0), 0u) << line_note_path(pc);
    LineNote out;
    ASSERT_TRUE(line_note_load(pc, out));
    EXPECT_EQ(out, n);
    // A note of a port that is no pseudo-terminal names no device: it is another line's.
    LineNote plain = own();
    plain.device = 0;
    plain.made_ns = 0;
    ASSERT_TRUE(line_note_store(pc, plain));
    EXPECT_EQ(line_note_read(pc, {}, out), LineNoteRead::NONE);
}

// A pseudo-terminal reached through a link (a relay's, the port table's or DMS_COMn's) is
// noted by its device, as one reached by its own name: the note of the line the link led to
// before survives a send on the line it leads to now, and once the link leads back the port
// opens at the rate that note names for what the line still carries. A link that leads
// nowhere opens nothing.
TEST_F(LineNoteOnPort, ANoteThroughALinkGoesByTheDevice)
{
    com_close(pc);  // the port is the link's to open
    const std::string link = dir / "com3";
    ASSERT_EQ(::symlink(pty.slave_path().c_str(), link.c_str()), 0);
    // COM3 as the link names it, its notes beside this line's.
    const auto port_through = [&](PtyPair& line) {
        PortConfig p = link_on_pty(LinkSetup{}, line, dir);
        p.handshake = 0;
        p.ports.notes_dir = dir / "notes";
        p.ports.overrides[3] = link;
        return p;
    };
    const auto relink = [&](PtyPair& to) {
        ASSERT_TRUE(await_stamp_after(link));
        ASSERT_EQ(::unlink(link.c_str()), 0);
        ASSERT_EQ(::symlink(to.slave_path().c_str(), link.c_str()), 0);
    };
    const Bytes s = stream_of_record();
    PortConfig via = port_through(pty);
    ASSERT_TRUE(com_open(via, 3, 2400)) << com_last_error(via);
    ASSERT_TRUE(via.opened.via_link);
    EXPECT_EQ(line_note_path(via), line_note_path(pc));
    {
        LineNoteKeeper keeper(&via, s);
        keeper.left(20, 20, 60000);  // the module left inside the record, the line full
    }
    LineNote first;
    ASSERT_EQ(line_note_read(via, {}, first), LineNoteRead::TAKEN);
    ASSERT_FALSE(first.fill.empty());
    EXPECT_EQ(first.device, via.opened.rdev);
    com_close(via);

    // The link leads to another line: no note of its own yet; a send there notes that line.
    PtyPair other;
    relink(other);
    PortConfig next = port_through(other);
    ASSERT_TRUE(com_open(next, 3, 9600)) << com_last_error(next);
    EXPECT_NE(line_note_path(next), line_note_path(via));
    LineNote n;
    EXPECT_EQ(line_note_read(next, {}, n), LineNoteRead::NONE);
    {
        LineNoteKeeper keeper(&next, s);
        keeper.ended({}, 0);
    }
    ASSERT_EQ(line_note_read(next, {}, n), LineNoteRead::TAKEN);
    EXPECT_TRUE(n.fill.empty());
    com_close(next);

    // Back to the first line: its note is as that line's send left it.
    relink(pty);
    PortConfig back = port_through(pty);
    ASSERT_TRUE(com_open_held(back, 3, 9600)) << com_last_error(back);
    EXPECT_EQ(com_get_baud(back), 2400);
    EXPECT_EQ(back.held_baud, 9600);
    ASSERT_EQ(line_note_read(back, {}, n), LineNoteRead::TAKEN);
    EXPECT_EQ(n, first);
    com_close(back);

    ASSERT_EQ(::unlink(link.c_str()), 0);
    ASSERT_EQ(::symlink((dir / "gone").c_str(), link.c_str()), 0);
    PortConfig nowhere = port_through(pty);
    EXPECT_FALSE(com_open_held(nowhere, 3, 9600));
    EXPECT_EQ(nowhere.last, LinkError::MISSING) << com_last_error(nowhere);
}

// A pseudo-terminal that went never comes back: a note that names another device, or the same
// device made at another time, belongs to a line that has gone.
TEST_F(LineNoteOnPort, ANoteOfAnotherPseudoTerminalIsNotTaken)
{
    const std::pair<const char*, LineNote> cases[] = {
        {"another device",
         [&] {
             LineNote n = own();
             n.device += 1;
             return n;
         }()},
        {"made at another time",
         [&] {
             LineNote n = own();
             n.made_ns += 1;
             return n;
         }()},
    };
    for (const auto& [what, n] : cases) {
        ASSERT_TRUE(line_note_store(pc, n));
        LineNote out;
        EXPECT_FALSE(line_note_load(pc, out)) << what;
    }
}

// Written before the computer restarted, the updates during the send may not have reached the
// disk: the fill of any place counts, and the line carries nothing any more.
TEST_F(LineNoteOnPort, ANoteOfAnotherBootTakesTheMostAndNoBusyLine)
{
    LineNote n = own();
    n.boot = "another-boot";
    n.busy_until_ms = line_note_now_ms() + 60000;
    ASSERT_NE(n.fill, n.most);
    ASSERT_TRUE(line_note_store(pc, n));
    LineNote out;
    ASSERT_TRUE(line_note_load(pc, out));
    EXPECT_EQ(out.fill, n.most);
    EXPECT_EQ(out.busy_until_ms, 0);
    EXPECT_EQ(out.rate, n.rate);
    EXPECT_EQ(out.protocol, n.protocol);
    EXPECT_EQ(out.chunk, n.chunk);
}

TEST_F(LineNoteOnPort, AFileThatIsNoNoteLoadsNothing)
{
    const std::string valid = line_note_text(own());
    const std::pair<const char*, std::string> cases[] = {
        {"garbage", "not a note at all\n"},
        {"cut short", valid.substr(0, valid.size() / 2)},
        {"beyond the size a note may have", valid + std::string(5000, ' ')},
    };
    for (const auto& [what, text] : cases) {
        ASSERT_TRUE(line_note_store(pc, own()));
        ASSERT_TRUE(file_write_replace(line_note_path(pc), bytes_of(text))) << what;
        LineNote out;
        EXPECT_FALSE(line_note_load(pc, out)) << what;
    }
}

// ---- A note read as what it is: a file anyone may have changed

// Each field is held to what the reader's modules do; a note outside is refused with its reason.
TEST(LineNoteCheck, EveryFieldIsHeldToTheModulesBounds)
{
    static constexpr int ZOLT_RATES[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    const LineNoteBounds zolt{.rates = ZOLT_RATES, .short_frames = false, .fill_max = 512};
    const int64_t now = 1000000;
    LineNote good = full_note();
    good.busy_until_ms = now + 2000;
    ASSERT_EQ(line_note_check(good, zolt, now), "");
    struct Case {
        const char* what;
        void (*change)(LineNote&);
        const char* why;
    };
    const Case cases[] = {
        {"a rate of no module", [](LineNote& n) { n.rate = 50; }, "rate 50"},
        {"a rate beyond the family's", [](LineNote& n) { n.rate = 230400; }, "rate 230400"},
        {"a protocol it does not speak", [](LineNote& n) { n.protocol = PROTOCOL_SHORT; },
         "protocol"},
        {"frames larger than a small frame", [](LineNote& n) { n.chunk = 256; }, "frames"},
        {"a fill far beyond memory", [](LineNote& n) { n.fill.bytes = 99999999999; }, "fill"},
        {"a fill longer than a record", [](LineNote& n) { n.fill.bytes = 100000; }, "fill"},
        {"a most longer than a record", [](LineNote& n) { n.most.bytes = 513; }, "fill"},
        {"a line busy for a day", [](LineNote& n) { n.busy_until_ms += 86400000; }, "busy"},
    };
    for (const Case& c : cases) {
        LineNote n = good;
        c.change(n);
        const std::string why = line_note_check(n, zolt, now);
        EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
    }
    // The widest bounds take any rate of the table and a fill up to the longest record.
    LineNote wide = good;
    wide.rate = 921600;
    wide.protocol = PROTOCOL_SHORT;
    wide.chunk = SP_SHORT_MAX;
    wide.fill.bytes = MODULE_LONGEST_RECORD;
    EXPECT_EQ(line_note_check(wide, {}, now), "");
    // A line busy for what a port holds and the longest fill at a low rate (and a second each
    // side, as a send notes it ahead) is no forgery; a moment more is.
    LineNote slow = good;
    slow.rate = 1200;
    const int64_t longest = ((COM_UNCOUNTED_HOLD + 512) * 10000 + 1199) / 1200 + 2000;
    slow.busy_until_ms = now + longest;
    EXPECT_EQ(line_note_check(slow, zolt, now), "");
    slow.busy_until_ms += 1;
    EXPECT_NE(line_note_check(slow, zolt, now).find("busy"), std::string::npos);
}

// Whatever stands in the note's place that is no note is named and not followed: a link, a
// pipe (read without waiting for a writer), a folder, a damaged or far too large file.
TEST_F(LineNoteOnPort, WhatStandsInTheNotesPlaceIsNamedNotFollowed)
{
    const std::string path = line_note_path(pc);
    const std::string target = dir / "elsewhere";
    const Bytes elsewhere = bytes_of(line_note_text(own()));
    ASSERT_TRUE(file_write_replace(target, elsewhere));
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* why;
    };
    const Case cases[] = {
        {"a link to a note", [&] { ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0); },
         "symbolic link"},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "not a regular file"},
        {"a folder", [&] { std::filesystem::create_directory(path); }, "not a regular file"},
        {"a damaged note",
         [&] { ASSERT_TRUE(file_write_replace(path, bytes_of("dmsuite line note 1\nrate x\n"))); },
         "damaged"},
        {"a far too large file",
         [&] { ASSERT_TRUE(file_write_replace(path, Bytes(1 << 20, ' '))); }, "too large"},
    };
    std::filesystem::create_directories(path_dir_part(path));
    for (const Case& c : cases) {
        std::filesystem::remove_all(path);
        c.make();
        LineNote out;
        std::string why;
        EXPECT_EQ(line_note_read(pc, {}, out, &why), LineNoteRead::IGNORED) << c.what;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
        // The next note takes its place, and nothing is written through it.
        if (std::string(c.what) != "a folder") {
            std::string failure;
            EXPECT_TRUE(line_note_store(pc, own(), &failure)) << c.what << ": " << failure;
            EXPECT_EQ(line_note_read(pc, {}, out), LineNoteRead::TAKEN) << c.what;
        }
        EXPECT_TRUE(line_note_drop(pc)) << c.what;
    }
    std::vector<uint8_t> kept;
    ASSERT_TRUE(file_read_all(target, kept, 4096));
    EXPECT_EQ(kept, elsewhere);
}

// An upload stream: a '#' command, a record of 40 bytes, the closing record.
Bytes stream_of_record()
{
    Bytes s = bytes_of("#TP3,$12AB;");
    const uint8_t head[] = {0x1B, '&', 'E', 0, 0, 40, 0, 'W'};
    s.insert(s.end(), std::begin(head), std::end(head));
    s.insert(s.end(), 40, 0x1B);
    const uint8_t close[] = {0x1B, '&', 'E', 0, 0, 0, 0, 'J'};
    s.insert(s.end(), std::begin(close), std::end(close));
    return s;
}

// The keeper notes the line before the first byte goes: the rate and protocol the send goes
// at, what any place of it needs, this line and this boot; nothing yet to complete.
TEST_F(LineNoteOnPort, AKeeperNotesTheLineBeforeTheFirstByte)
{
    const Bytes s = stream_of_record();
    pc.protocol = PROTOCOL_SMALL;
    const int64_t before = line_note_now_ms();
    LineNoteKeeper keeper(&pc, s);
    EXPECT_TRUE(keeper.active());
    LineNote n;
    ASSERT_TRUE(line_note_load(pc, n));
    EXPECT_EQ(n.rate, 9600);
    EXPECT_EQ(n.protocol, PROTOCOL_SMALL);
    EXPECT_EQ(n.chunk, 0);
    EXPECT_TRUE(n.fill.empty());
    EXPECT_EQ(n.most, upload_fill_most(s));
    EXPECT_FALSE(n.most.empty());
    EXPECT_EQ(n.boot, line_note_boot());
    EXPECT_EQ(n.device, pc.opened.rdev);
    EXPECT_EQ(n.made_ns, pc.opened.made_ns);
    EXPECT_GE(n.busy_until_ms, before);
    // A limit caps what any place needs.
    LineNoteKeeper limited(&pc, s, 10);
    ASSERT_TRUE(line_note_load(pc, n));
    EXPECT_EQ(n.most.bytes, 10u);
}

// As the send goes the note says what the module may be in now (each update overwrites the
// note in place, read back whole), and at the end what it was left in.
TEST_F(LineNoteOnPort, AKeeperKeepsTheNoteAsTheSendGoesAndEnds)
{
    const Bytes s = stream_of_record();
    const size_t data = 11 + 8;  // the record's first data byte
    LineNoteKeeper keeper(&pc, s, 30);
    LineNote n;

    const int64_t before = line_note_now_ms();
    keeper.going(2, 5, 3000, 64);  // in the '#' command's letters and numbers
    ASSERT_TRUE(file_note(n));
    EXPECT_EQ(n.fill, upload_fill_for(s, 2, 5));
    EXPECT_EQ(n.chunk, 64);
    EXPECT_GE(n.busy_until_ms, before + 3000);

    keeper.going(data + 5, data + 6, 0, 16);  // in the record's data: at most the limit
    ASSERT_TRUE(file_note(n));
    EXPECT_EQ(n.fill.bytes, 30u);
    EXPECT_EQ(n.chunk, 64) << "the largest chunk stays noted";

    keeper.left(data + 20, data + 20, 0);
    ASSERT_TRUE(file_note(n));
    EXPECT_EQ(n.fill, (UploadFill{.bytes = 20}));

    const int64_t end = line_note_now_ms();
    keeper.ended({}, 1500);
    ASSERT_TRUE(file_note(n));
    EXPECT_TRUE(n.fill.empty());
    EXPECT_GE(n.busy_until_ms, end + 1500);
    EXPECT_LE(n.busy_until_ms, line_note_now_ms() + 1500);
    EXPECT_EQ(n.most, upload_fill_most(s, 30));
    LineNote loaded;
    ASSERT_TRUE(line_note_load(pc, loaded));
    EXPECT_EQ(loaded, n);
}

// What the keeper says a place needs, asked where its reading got to (a send's end), ahead
// of it or behind it, frame after frame or behind a lagging window, is what a reading of the
// whole stream says: ending in a record, in parameters past the stream's end, or nowhere.
TEST_F(LineNoteOnPort, AKeeperTellsThePlaceASendEndedAtAsAWholeReadingDoes)
{
    Bytes cut_in_params = stream_of_record();
    cut_in_params.insert(cut_in_params.end(), {0x1B, 'B', 'R', 1, 2});
    for (const Bytes& s : {stream_of_record(), cut_in_params}) {
        for (const bool lagging : {false, true}) {
            LineNoteKeeper keeper(&pc, s);
            keeper.going(0, 4);
            keeper.going(lagging ? 2 : 4, s.size());  // behind: the window reads on
            for (const size_t at : {s.size(), size_t(25), s.size(), size_t(3), size_t(40)})
                EXPECT_EQ(keeper.fill_at(at), upload_fill_for(s, at, at))
                    << "at " << at << (lagging ? " lagging" : "");
        }
    }
    LineNoteKeeper passive(nullptr, stream_of_record());
    EXPECT_TRUE(passive.fill_at(25).empty()) << "a keeper that keeps no note answers nothing";
}

// A note that cannot be written (its folder cannot be made) is said once with the reason, and
// the keeper tries no more; the send goes on.
TEST_F(LineNoteOnPort, AKeeperThatCannotWriteSaysWhyAndTriesNoMore)
{
    ASSERT_TRUE(file_write_replace(dir / "blocked", bytes_of("a file where a folder goes")));
    pc.ports.notes_dir = dir / "blocked/notes";
    const Bytes s = stream_of_record();
    LineNoteKeeper keeper(&pc, s);
    EXPECT_TRUE(keeper.active());
    EXPECT_NE(keeper.failure(), "");
    const std::string first = keeper.failure();
    keeper.going(2, 5, 100, 64);
    keeper.ended({}, 0);
    EXPECT_EQ(keeper.failure(), first);
    EXPECT_FALSE(std::filesystem::exists(pc.ports.notes_dir));
}

// A notes' folder so deep that a note's path is longer than the system takes: no note can stand
// there, so none is read or named, and writing one says why (the folder and the system's
// reason), once for a keeper, without making any folder of it.
TEST_F(LineNoteOnPort, ANotesFolderTooLongForTheSystemHoldsNoNote)
{
    std::string deep = dir / "long";
    while (deep.size() < PATH_MAX)
        deep += "/" + std::string(200, 'd');
    pc.ports.notes_dir = deep;
    LineNote out;
    std::string why;
    EXPECT_EQ(line_note_read(pc, {}, out, &why), LineNoteRead::NONE) << why;
    EXPECT_TRUE(line_note_drop(pc, &why)) << why;
    EXPECT_FALSE(line_note_store(pc, own(), &why));
    EXPECT_EQ(why, deep + ": File name too long");
    LineNoteKeeper keeper(&pc, stream_of_record());
    EXPECT_EQ(keeper.failure(), why);
    EXPECT_FALSE(std::filesystem::exists(dir / "long"));
}

// Without a home folder (no HOME, or one that is no absolute path, and no entry for the user in
// the user database) there is no folder for the notes: none is read, and writing one says why,
// with what HOME is, also for a keeper.
TEST_F(LineNoteOnPort, WithoutAHomeFolderNoNoteIsKept)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a user without an entry takes root to become";
    pc.ports.notes_dir.clear();
    pc.ports.table_file.clear();
    const struct {
        const char* home;  // nullptr: not set
        const char* said;
    } cases[] = {
        {nullptr, "HOME is not set"},
        {"relative/home", "HOME (relative/home) is not an absolute path"},
        {"", "HOME is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        FreshProcess how;
        how.limit = EVENTUALLY_DEADLINE;
        EXPECT_TRUE(in_fresh_process(
            [&] {
                ASSERT_TRUE(fresh_process_become_unlisted());
                for (const char* name : {"HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME"})
                    ::unsetenv(name);
                if (c.home)
                    ::setenv("HOME", c.home, 1);
                const std::string none = std::string("no folder for them: ") + c.said +
                                         " and the user database names no home folder for user " +
                                         std::to_string(FRESH_UNLISTED_UID);
                std::string why;
                EXPECT_FALSE(line_note_store(pc, own(), &why));
                EXPECT_EQ(why, none);
                EXPECT_EQ(line_note_unwritten(why),
                          "line notes cannot be written (" + none +
                              "): a send cut now cannot be completed by the next program");
                LineNote out;
                EXPECT_EQ(line_note_read(pc, {}, out, &why), LineNoteRead::NONE);
                LineNoteKeeper keeper(&pc, stream_of_record());
                EXPECT_EQ(keeper.failure(), none);
            },
            how));
    }
}

// A note removed while the send waits on a line that holds its bytes back (a far end that reads
// nothing: a pseudo-terminal whose master is not read) is written anew while the send still
// waits, as the send's waits give the keeper its turn.
TEST_F(LineNoteOnPort, ANoteRemovedWhileTheLineHoldsTheSendIsWrittenAnew)
{
    // One long record (its fill, held to the limit, stays the same all along), longer than a
    // pseudo-terminal holds.
    Bytes s = {0x1B, '&', 'E', 0, 0, 0xFF, 0xFF, 'W'};
    s.insert(s.end(), 0xFFFF, 'x');
    ASSERT_TRUE(com_set_baud(pc, 1200));  // what the line holds takes minutes at this rate
    std::atomic<bool> stop{false}, done{false};
    pc.cancel = [&stop] { return stop.load(); };
    ModuleLink ml{.pc = &pc};
    PacedSendOptions opt;
    opt.chunk = 256;
    opt.fill_limit = 100;
    std::thread sender([&] {
        module_link_send_outcome(ml, s, opt);
        done = true;
    });
    // Ends the send however the case ends.
    const std::unique_ptr<std::thread, std::function<void(std::thread*)>> ending(
        &sender, [this, &stop](std::thread* t) {
            stop = true;
            t->join();
            pc.cancel = nullptr;
        });
    const auto held = [&] {
        int n = 0;
        return ::ioctl(pty.master_fd(), FIONREAD, &n) == 0 ? n : -1;
    };
    // Once the line takes no more (the master's reading side is full), the send waits in its
    // write.
    ASSERT_TRUE(eventually([&] { return held() >= 4000; }));
    for (int before = held();
         !holds_throughout([&] { return held() == before; }, std::chrono::milliseconds(300));)
        before = held();
    const std::string path = line_note_path(pc);
    ASSERT_TRUE(std::filesystem::remove(path));
    const auto removed = std::chrono::steady_clock::now();
    EXPECT_TRUE(eventually([&] { return std::filesystem::exists(path); }));
    const auto back = std::chrono::steady_clock::now() - removed;
    EXPECT_FALSE(done.load()) << "written anew only as the send ended";
    RecordProperty("note_back_ms",
                   int(std::chrono::duration_cast<std::chrono::milliseconds>(back).count()));
    LineNote n;
    ASSERT_TRUE(file_note(n));
    EXPECT_EQ(n.fill.bytes, 100u);
}

// The write-protect test's byte goes into the note of the port (a new one when there is none,
// naming this line and its rate), forced to disk, and out again; the rest of the note stays.
TEST_F(LineNoteOnPort, TheProtectByteIsNotedAndClearedAloneInTheNote)
{
    ASSERT_TRUE(line_note_protect(pc, 1, 0xFF));
    LineNote n;
    ASSERT_TRUE(line_note_load(pc, n));
    EXPECT_EQ(n.protect_address, 1);
    EXPECT_EQ(n.protect_value, 0xFF);
    EXPECT_EQ(n.rate, 9600);
    EXPECT_TRUE(n.fill.empty());
    EXPECT_EQ(n.busy_until_ms, 0);
    EXPECT_EQ(n.device, pc.opened.rdev);
    ASSERT_TRUE(line_note_protect(pc, -1, 0));
    ASSERT_TRUE(line_note_load(pc, n));
    EXPECT_EQ(n.protect_address, -1);

    LineNote other = own();
    other.protect_address = -1;
    other.protect_value = 0;
    ASSERT_TRUE(line_note_store(pc, other));
    ASSERT_TRUE(line_note_protect(pc, 0x022F, 0x5A));
    ASSERT_TRUE(line_note_load(pc, n));
    LineNote want = other;
    want.protect_address = 0x022F;
    want.protect_value = 0x5A;
    EXPECT_EQ(n, want);
    ASSERT_TRUE(line_note_protect(pc, -1, 0));
    ASSERT_TRUE(line_note_load(pc, n));
    EXPECT_EQ(n, other);
}

// Clearing where nothing is noted writes nothing.
TEST_F(LineNoteOnPort, ClearingTheProtectByteOfNoNoteWritesNone)
{
    EXPECT_TRUE(line_note_protect(pc, -1, 0));
    EXPECT_FALSE(any_note_file());
}

// A send that starts while the test's byte is still noted (put back only after the upload)
// keeps it in every note it writes, to the end.
TEST_F(LineNoteOnPort, AKeeperKeepsTheProtectByteNoted)
{
    ASSERT_TRUE(line_note_protect(pc, 0x022F, 0x12));
    const Bytes s = stream_of_record();
    LineNoteKeeper keeper(&pc, s);
    LineNote n;
    ASSERT_TRUE(file_note(n));
    EXPECT_EQ(n.protect_address, 0x022F);
    EXPECT_EQ(n.protect_value, 0x12);
    keeper.going(2, 5, 100, 64);
    keeper.ended({}, 0);
    ASSERT_TRUE(file_note(n));
    EXPECT_EQ(n.protect_address, 0x022F);
    EXPECT_EQ(n.protect_value, 0x12);
}

// A note file's text without the spaces that pad its lines and its end.
std::string without_padding(const std::vector<uint8_t>& bytes)
{
    std::string text;
    for (const uint8_t b : bytes) {
        if (b == '\n')
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
        text.push_back(char(b));
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// A longer upload: records of 150 bytes (fill numbers of one, two and three digits as a send
// goes through them), '#' commands between them.
Bytes stream_of_records()
{
    Bytes s;
    for (int r = 0; r < 6; ++r) {
        const Bytes hash = bytes_of("#TP" + std::to_string(r * 37) + ",$C62D;");
        s.insert(s.end(), hash.begin(), hash.end());
        const uint8_t head[] = {0x1B, '&', 'E', uint8_t(r), 0, 150, 0, 'W'};
        s.insert(s.end(), std::begin(head), std::end(head));
        for (int i = 0; i < 150; ++i)
            s.push_back(i % 2 ? '#' : 0x1B);
    }
    return s;
}

// Frame after frame (each from where the last ended) and raw (from what the line may not have
// carried yet), the file holds after each step exactly the note's text with the fill of that
// stretch (its lines padded with spaces): also where only the fill's numbers were rewritten in
// their place.
TEST_F(LineNoteOnPort, AKeeperNotesEachStretchWithItsFillWhateverTheSendsShape)
{
    const Bytes s = stream_of_records();
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw" : "frames");
        LineNoteKeeper keeper(&pc, s, 100);
        for (size_t hi = 7; hi < s.size(); hi += 7) {
            const size_t lo = raw ? hi - std::min<size_t>(hi, 40) : hi - 7;
            keeper.going(lo, hi, 0, 7);
            UploadFill want = upload_fill_for(s, lo, hi);
            want.bytes = std::min<size_t>(want.bytes, 100);
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(file_read_all(line_note_path(pc), bytes, 1 << 16));
            LineNote n;
            ASSERT_TRUE(line_note_parse(bytes, n)) << lo << ".." << hi;
            ASSERT_EQ(n.fill, want) << lo << ".." << hi;
            ASSERT_EQ(without_padding(bytes), line_note_text(n)) << lo << ".." << hi;
        }
        // The end behind the last stretch's end (its frame not confirmed).
        keeper.left(s.size() - 20, s.size() - 10, 0);
        LineNote n;
        ASSERT_TRUE(file_note(n));
        EXPECT_EQ(n.fill, (UploadFill{.bytes = 20}));
    }
}

// A note file removed during the send, alone or with its folder, is written anew where it
// belongs at the keeper's next update, with the note as it holds then.
TEST_F(LineNoteOnPort, AKeeperWritesANoteRemovedMidwayAnew)
{
    const Bytes s = stream_of_records();
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "its folder removed" : "the file removed");
        LineNoteKeeper keeper(&pc, s, 100);
        keeper.going(0, 20, 0, 20);
        ASSERT_TRUE(std::filesystem::exists(line_note_path(pc)));
        if (folder)
            std::filesystem::remove_all(dir / "notes");
        else
            std::filesystem::remove(line_note_path(pc));
        keeper.going(60, 80, 0, 20);
        LineNote n;
        ASSERT_TRUE(file_note(n));
        UploadFill want = upload_fill_for(s, 60, 80);
        want.bytes = std::min<size_t>(want.bytes, 100);
        EXPECT_EQ(n.fill, want);
        EXPECT_EQ(keeper.failure(), "");
        keeper.going(100, 120, 0, 20);  // patched in the new file
        ASSERT_TRUE(file_note(n));
        EXPECT_EQ(n.fill.bytes, std::min<size_t>(upload_fill_for(s, 100, 120).bytes, 100));
    }
}

// Streams of many shapes: records of any length (their data looks like commands), '#' commands
// of few and of hundreds of numbers (decimal, hexadecimal, a '$' alone), waits and rates, ESC
// commands not known that take the first bytes of what follows, plain text.
Bytes varied_stream(std::mt19937& rng)
{
    Bytes s;
    const auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    const auto add = [&](const std::string& text) { s.insert(s.end(), text.begin(), text.end()); };
    while (s.size() < 1500) {
        switch (pick(6)) {
        case 0: {
            const int n = pick(300);
            const uint8_t head[] = {
                0x1B, '&', 'E', 0, uint8_t(pick(256)), uint8_t(n), uint8_t(n >> 8), 'W'};
            s.insert(s.end(), std::begin(head), std::end(head));
            for (int i = 0; i < n; ++i)
                s.push_back(i % 3 ? '#' : 0x1B);
            break;
        }
        case 1: {
            std::string hash = "#TP ";
            for (int i = pick(4) ? pick(4) : pick(200); i > 0; --i)
                hash += (pick(4) ? std::to_string(pick(5000)) : std::string("$") + "C6A"[pick(3)]) +
                        ",";
            add(hash + "$;");
            break;
        }
        case 2:
            add(std::string("\033X") + char(pick(9)) + "\033+" + char(pick(8)) + "#X12\r");
            break;
        case 3:
            add(std::string("\033q") + char(pick(256)) + "#BA1," + std::to_string(pick(99)));
            break;
        default: add("plain text ");
        }
    }
    return s;
}

// However a send's stretches go over streams of many shapes (frames of any size, raw bytes from
// what the line may not have carried yet, an end behind the last stretch), the note holds the
// fill a reading of its own gives each stretch, within the keeper's limit, also where the keeper
// takes the last answer as holding.
TEST_F(LineNoteOnPort, AKeeperNotesWhatAReadingOfItsOwnGivesOverStreamsOfAnyShape)
{
    std::mt19937 rng(114);
    for (int round = 0; round < 12; ++round) {
        const Bytes s = varied_stream(rng);
        const bool raw = round % 2;
        const size_t limit = round % 3 ? 0 : 120;
        LineNoteKeeper keeper(&pc, s, limit);
        size_t lo = 0;
        for (size_t hi = 0; hi < s.size();) {
            hi = std::min(s.size(), hi + 1 + rng() % 300);
            lo = raw ? std::max(lo, hi - std::min<size_t>(hi, rng() % 2000))
                     : hi - std::min<size_t>(hi, 255);
            keeper.going(lo, hi, 0, 7);
            UploadFill want = upload_fill_for(s, lo, hi);
            if (limit > 0)
                want.bytes = std::min(want.bytes, limit);
            LineNote n;
            ASSERT_TRUE(file_note(n)) << round << ": " << lo << ".." << hi;
            ASSERT_EQ(n.fill, want) << round << ": " << lo << ".." << hi;
            if (raw) {
                // As a raw send asks: the stretches after that its answer holds for are not
                // read again.
                keeper.held_lo();
                keeper.held_hi();
            }
        }
        const size_t end = s.size() - rng() % 100;
        keeper.left(end - std::min<size_t>(end, rng() % 50), end, 0);
        EXPECT_EQ(keeper.fill_at(end), upload_fill_for(s, end, end)) << round;
    }
}

// A port with no line open (or none at all) is passed over: nothing is noted anywhere.
TEST_F(LineNoteOnPort, AKeeperOnAPortNotOpenDoesNothing)
{
    const Bytes s = stream_of_record();
    PortConfig closed = link_on_pty(LinkSetup{}, pty, dir);
    closed.ports.notes_dir = dir / "notes";
    for (PortConfig* p : {&closed, static_cast<PortConfig*>(nullptr)}) {
        LineNoteKeeper keeper(p, s);
        EXPECT_FALSE(keeper.active());
        keeper.going(0, 20, 100, 64);
        keeper.left(0, 20, 100);
        keeper.ended(UploadFill{.bytes = 3}, 100);
    }
    EXPECT_FALSE(any_note_file());
}

// ---- Notes of earlier versions

// A port whose notes go where a program's do (the user's state folder, here one of the test's
// own), with its port table in a settings folder of the test's own: the notes an earlier version
// kept in "lines" beside that table.
class LegacyNote : public ::testing::Test {
protected:
    PtyPair pty;
    PtyTempDir dir;
    PortConfig pc = link_on_pty(LinkSetup{}, pty, dir);
    ScopedEnvironment env;
    std::string legacy;

    void SetUp() override
    {
        pc.handshake = 0;
        pc.ports.notes_dir.clear();
        pc.ports.table_file = dir / "settings/ports.ini";
        env.set("XDG_STATE_HOME", dir / "state");
        ASSERT_TRUE(com_open(pc, 3, 9600)) << com_last_error(pc);
        legacy = dir / ("settings/lines/pty" + std::to_string(pc.opened.rdev) + ".note");
    }
    void TearDown() override
    {
        FakeClock quick;
        com_close(pc);
    }
    std::string home() const
    {
        return dir / ("state/dmsuite/lines/pty" + std::to_string(pc.opened.rdev) + ".note");
    }
    LineNote own() const
    {
        LineNote n;
        n.rate = 9600;
        n.fill = {.bytes = 40};
        n.most = {.bytes = 256};
        n.boot = line_note_boot();
        n.device = pc.opened.rdev;
        n.made_ns = pc.opened.made_ns;
        return n;
    }
    void leave_legacy(const LineNote& n) const
    {
        std::filesystem::create_directories(path_dir_part(legacy));
        ASSERT_TRUE(file_write_replace(legacy, bytes_of(line_note_text(n))));
    }
};

// The note lives in the state folder; one an earlier version left beside the port table is
// read once, moved to the state folder as it is read, and gone from the settings folder; a note
// written or dropped later never goes there.
TEST_F(LegacyNote, ANoteBesideThePortTableMovesToTheStateFolder)
{
    const LineNote n = own();
    leave_legacy(n);
    EXPECT_EQ(line_note_path(pc), legacy) << "where it stands until it moves";
    LineNote out;
    ASSERT_EQ(line_note_read(pc, {}, out), LineNoteRead::TAKEN);
    EXPECT_EQ(out, n);
    EXPECT_FALSE(std::filesystem::exists(legacy));
    EXPECT_EQ(line_note_path(pc), home());
    ASSERT_TRUE(line_note_load(pc, out));
    EXPECT_EQ(out, n);

    LineNote cleared = n;
    cleared.fill = {};
    ASSERT_TRUE(line_note_store(pc, cleared));
    ASSERT_TRUE(line_note_load(pc, out));
    EXPECT_EQ(out, cleared);
    EXPECT_FALSE(std::filesystem::exists(dir / "settings/lines"));

    // Beside a note of its own, an earlier version's note is not read, and goes with the next
    // note written or dropped.
    leave_legacy(n);
    ASSERT_TRUE(line_note_load(pc, out));
    EXPECT_EQ(out, cleared);
    ASSERT_TRUE(line_note_store(pc, cleared));
    EXPECT_FALSE(std::filesystem::exists(legacy));
    leave_legacy(n);
    ASSERT_TRUE(line_note_drop(pc));
    EXPECT_FALSE(std::filesystem::exists(legacy));
    EXPECT_FALSE(std::filesystem::exists(home()));
    EXPECT_EQ(line_note_read(pc, {}, out), LineNoteRead::NONE);
}

// Where the state folder cannot be written (a file stands where it goes), the earlier version's
// note is read where it stands, named there, and removed by the note written after it, which
// says why it could not be written; nothing comes back.
TEST_F(LegacyNote, ANoteThatCannotMoveIsReadWhereItStandsOnce)
{
    ASSERT_TRUE(file_write_replace(dir / "state", bytes_of("a file where a folder goes")));
    const LineNote n = own();
    leave_legacy(n);
    LineNote out;
    ASSERT_EQ(line_note_read(pc, {}, out), LineNoteRead::TAKEN);
    EXPECT_EQ(out, n);
    EXPECT_EQ(line_note_path(pc), legacy);
    std::string why;
    EXPECT_FALSE(line_note_store(pc, own(), &why));
    EXPECT_EQ(why, dir / "state" + ": Not a directory");
    EXPECT_FALSE(std::filesystem::exists(legacy));
    EXPECT_EQ(line_note_read(pc, {}, out), LineNoteRead::NONE);
}

// A settings folder that is also the state folder (XDG_CONFIG_HOME and XDG_STATE_HOME the same):
// its notes are the notes of now, read and kept in their place.
TEST_F(LegacyNote, TheSameFolderIsNoEarlierVersions)
{
    pc.ports.table_file = dir / "state/dmsuite/ports.ini";
    const LineNote n = own();
    ASSERT_TRUE(line_note_store(pc, n));
    LineNote out;
    ASSERT_TRUE(line_note_load(pc, out));
    EXPECT_EQ(out, n);
    EXPECT_TRUE(std::filesystem::exists(home()));
}

}  // namespace
