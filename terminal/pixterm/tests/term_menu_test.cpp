// The destination and baud menus on a pseudo-terminal console, capture, pasted file names,
// prompts, what the module's bytes may do on the console, and the simulator hand-over
// question.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <thread>

#include "applink/term_window.h"
#include "applink/pipe_msg.h"
#include "eventually.h"
#include "seriallink/com_link.h"
#include "support/pty_module.h"
#include "platform/clock.h"
#include "term_display.h"
#include "term_loop.h"
#include "term_start.h"

using ::testing::HasSubstr;

namespace {

// A console on a pseudo-terminal: the test types on the master side.
struct PtyConsole {
    PtyPair pty;
    Console con;
    std::string shown;
    PtyConsole()
    {
        // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling
        // terminal. Input and output share this one descriptor, so the destructor closes it once.
        con.in_fd = open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY);
        con.out_fd = con.in_fd;
    }
    ~PtyConsole()
    {
        // The settings are put back first, while the descriptor is still open; the pair itself
        // goes only after this body has run.
        con_raw_end(con);
        close(con.in_fd);
    }
    // One plain write that blocks while the console's input buffer is full. Input larger than that
    // buffer has to be typed from another thread while this one runs the terminal.
    void type(const std::string& s) { (void)!write(pty.master_fd(), s.data(), s.size()); }
    // Collects output until the console has been quiet for 20 ms. The text adds up in shown over
    // all calls, and the result refers to shown itself, so a test that wants only new output
    // clears it first.
    const std::string& drain()
    {
        char buf[4096];
        pollfd p{pty.master_fd(), POLLIN, 0};
        while (poll(&p, 1, 20) > 0) {
            ssize_t n = read(pty.master_fd(), buf, sizeof buf);
            if (n <= 0)
                break;
            shown.append(buf, size_t(n));
        }
        return shown;
    }
};

// Each test gets a Term wired to a console, a link and a port list of its own. Term keeps plain
// pointers to the fixture's members, and TearDown closes the port while com12 still exists.
struct TermMenu : ::testing::Test {
    PtyTempDir dir;
    PtyConsole console;
    PtyPair com12;
    LinkPtr link = link_open(dir.path() + "/link");
    Term t;
    std::string out;
    std::vector<std::vector<std::string>> launched;

    void SetUp() override
    {
        t.con = &console.con;
        t.capture = &out;
        t.link = link.get();
        t.program_dir = dir.path() + "/";
        // A root that does not exist, a table in the temporary directory and no environment keep
        // the real machine's ports out of the list.
        t.pc.ports.sys_root = dir / "none";
        t.pc.ports.table_file = dir / "ports.ini";
        t.pc.ports.use_environment = false;
        // COM1, COM3 and the programmer lead to paths that do not exist: they are listed in the
        // menu but fail to open. Only COM12 has a line behind it.
        t.pc.ports.overrides = {{1, dir / "nothing1"},
                                {3, dir / "nothing3"},
                                {12, com12.slave_path()},
                                {PORT_PROGRAMMER, dir / "nothing5512"}};
        // The list is built from the settings above, so it comes after them; a test that changes
        // the overrides and needs them in the list builds it again.
        com_build_port_list(t.tl.ports, t.pc.ports);
        std::ofstream(dir / "simulator.ini") << "[LOM436-D]\n";
        // Starts no process: it notes the command line and reports pid 1 without a failure, which
        // counts as a successful start.
        t.launch = [this](const std::vector<std::string>& argv) {
            launched.push_back(argv);
            return ProcStart{1, {}};
        };
        // Without raw mode the pseudo-terminal would hold typed keys back until a newline.
        con_raw_begin(console.con);
    }
    void TearDown() override { com_close(t.pc); }
};

TEST_F(TermMenu, LetterChoosesComTwelveThenItsBaudRate)
{
    console.type("aZ9");  // 'a' = COM12 (case does not matter); 'Z' means nothing; '9' = 9600
    ASSERT_EQ(term_choose_destination(t), 1) << out;
    EXPECT_EQ(t.tl.port, 12);
    EXPECT_EQ(t.tl.baud, 9600);
    EXPECT_TRUE(com_is_open(t.pc));
    // Read from the line's far end, so this shows that the rate reached the device and was not
    // just noted in t.
    EXPECT_EQ(com12.baud(), 9600);
    EXPECT_THAT(out, HasSubstr("= QV 5512-xUSB\n"));
    EXPECT_THAT(out, HasSubstr("= Communications Port (COM12)\n"));
    EXPECT_THAT(out, HasSubstr("= LOM436-D simulator\n"));
    EXPECT_THAT(out, HasSubstr("choose a baudrate (ALT+F4 = EXIT)\n"));
    EXPECT_THAT(out, HasSubstr("9600 Baud\n"));
    // The keys as shown: '0' the programmer, '1', '3', 'A' COM12, 'B' the simulator.
    std::vector<TermMenuEntry> keys = term_menu_entries(t);
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(std::string({keys[0].key, keys[1].key, keys[2].key, keys[3].key, keys[4].key}),
              "013AB");
}

TEST_F(TermMenu, MissingSimulatorIsStartedFromTheProgramDirectory)
{
    console.type("b");
    ASSERT_EQ(term_choose_destination(t), 1) << out;
    EXPECT_EQ(t.tl.sim_dest, 0);
    EXPECT_EQ(t.tl.sim_ini_index, 0);
    // A simulator is no serial port: the port number stays below 1, and sim_dest and sim_ini_index
    // say which simulator was chosen.
    EXPECT_LT(t.tl.port, 1);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], (std::vector<std::string>{dir / "LOM436-D"}));
}

TEST_F(TermMenu, AltF4LeavesAndAPortThatFailsEndsTheStart)
{
    // The xterm sequence for ALT+F4: 'S' stands for F4, and the modifier 3 is 1 plus 2 for ALT.
    console.type("\x1b[1;3S");
    EXPECT_EQ(term_choose_destination(t), 0);
    out.clear();
    console.type("3 ");  // COM3 maps to nothing: the error, then any key
    EXPECT_EQ(term_choose_destination(t), 0);
    EXPECT_THAT(out, HasSubstr("\nError: cannot open COM3!"));
}

TEST_F(TermMenu, PastedNameSendsTheFileAndTypingDoesNot)
{
    // The blank in the name checks that a pasted path is taken whole and not cut at the first
    // space.
    std::ofstream(dir / "my upload.DF") << "ABC";
    t.tl.port = 12;
    t.tl.baud = 9600;
    t.pc.handshake = 0;
    ASSERT_TRUE(com_open(t.pc, 12, 9600));
    Bytes got;
    {
        // The module's side fills got while the loop below runs the terminal, so finish() comes
        // before got is compared.
        FakeModule m(com12, [&](ModuleSide& side) { got = side.read(3, 3000); });
        // ESC[200~ and ESC[201~ are the marks a terminal puts around pasted text; they tell this
        // path from typed keys.
        console.type("\x1b[200~" + dir / "my upload.DF" + "\x1b[201~");
        for (int i = 0; i < 10; ++i)
            term_pass(t);
        m.finish();
    }
    EXPECT_EQ(got, text_bytes("ABC"));
    EXPECT_THAT(out, HasSubstr("send " + dir / "my upload.DF" + " with 3 bytes:"));
    // A few typed keys are keys.
    out.clear();
    {
        FakeModule m(com12, [&](ModuleSide& side) { got = side.read(2, 3000); });
        console.type("hi");
        for (int i = 0; i < 10; ++i)
            term_pass(t);
        m.finish();
    }
    EXPECT_EQ(got, text_bytes("hi"));
    EXPECT_THAT(out, ::testing::Not(HasSubstr("send ")));
}

TEST_F(TermMenu, CaptureWritesEveryIncomingByte)
{
    t.tl.capture_name = dir / "capture.bin";
    // Typed ahead, because the key handler below runs the prompt to its end on this same thread.
    console.type(std::string("\n"));  // accepts the offered name
    // F1 + 9 is F10. CTRL+F10 opens the capture, and the same key pressed again closes it.
    term_handle_key(t, ConKey{CON_VK_F1 + 9, 0, CON_CTRL});
    ASSERT_NE(t.tl.capture, nullptr) << out;
    EXPECT_THAT(term_title_text(t, TITLE_NORMAL), HasSubstr("  Capture to File: capture.bin"));
    // No pass of the main loop runs here: a byte is captured as it enters the ring, not when it is
    // displayed.
    for (uint8_t b : {1, 2, 3})
        term_ring_put(t, b);
    term_handle_key(t, ConKey{CON_VK_F1 + 9, 0, CON_CTRL});
    EXPECT_EQ(t.tl.capture, nullptr);
    EXPECT_THAT(out, HasSubstr("Capture 3 Bytes in Datei '" + dir / "capture.bin" + "'"));
    // The file is read only after the second key has closed it, when all three bytes have been
    // written out.
    std::ifstream in(dir / "capture.bin", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, std::string("\x01\x02\x03"));
}

TEST_F(TermMenu, SimulatorIsClaimedByItsIndexNotByAPortNumber)
{
    // The position in sims (0) and the index in the ini file (1) differ on purpose: the peer
    // accepts a claim only if it carries the 1.
    t.tl.sims = {"Zolt436-D"};
    t.tl.sim_dest = 0;
    t.tl.sim_ini_index = 1;
    std::atomic<int> sim_claims{0}, port_claims{0};
    std::atomic<bool> stop{false}, ready{false};
    std::thread peer([&] {
        LinkPtr l = link_open(dir.path() + "/link");
        link_create(*l, "ZolthardcopyPreviewWndClass", "Preview (QV Hardcopy)",
                    [&](const LinkMessage& m) {
                        if (m.msg == PORT_MSG_CLAIM)
                            ++port_claims;
                        // The first two claims are answered with 1 and the third with 0, which
                        // ends the hand-over. That makes the three claims expected below.
                        if (m.msg == PORT_MSG_CLAIM_SIM && m.wparam == 1)
                            return int32_t(sim_claims++ < 2 ? 1 : 0);
                        return int32_t(0);
                    });
        ready = true;
        while (!stop)
            link_pump(*l, 10);
    });
    // The check must not start before the peer's window exists, or it would find nobody to ask.
    ASSERT_TRUE(eventually([&] { return ready.load(); }));
    term_handover_check(t);
    stop = true;
    peer.join();
    EXPECT_EQ(sim_claims.load(), 3);
    EXPECT_EQ(port_claims.load(), 0);
    EXPECT_EQ(t.title_code, TITLE_NORMAL);
}

TEST_F(TermMenu, StartedSimulatorIsRegisteredWith)
{
    std::atomic<uint32_t> registered{0};
    std::atomic<bool> stop{false};
    // Declared outside the launch function because the thread goes on after that call has
    // returned; the test joins it at the end.
    std::thread sim;
    t.launch = [&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        sim = std::thread([&] {
            // The simulator comes up while the terminal already looks for it: the question
            // asked here is answered from the terminal's wait between two looks.
            LinkPtr l = link_open(dir.path() + "/link");
            // The simulator's window is created only after this send returns. A terminal that did
            // not serve its link while looking for the simulator would keep it from appearing.
            link_send(*l, t.self, 1, 0, 0, 60000);
            link_create(*l, "LOM436-D", "QV LOM436-D simulator", [&](const LinkMessage& m) {
                if (m.msg == PIPE_MSG_REGISTER)
                    registered = m.lparam;
                return int32_t(0);
            });
            while (!stop)
                link_pump(*l, 10);
        });
        return ProcStart{1, {}};
    };
    t.self =
        link_create(*link, TERM_WINDOW_CLASS, "REZ Uvorirar", [](const LinkMessage&) { return 0; });
    console.type("b");
    ASSERT_EQ(term_choose_destination(t), 1) << out;
    EXPECT_TRUE(eventually([&] { return registered != 0; }));
    stop = true;
    sim.join();
    EXPECT_EQ(registered.load(), t.self);
    // One start only: the terminal keeps looking for the simulator it started and does not launch
    // a second one.
    EXPECT_EQ(launched.size(), 1u);
}

// True when text is well-formed UTF-8 (so no stray byte of 0x80 and above reaches the
// terminal).
bool utf8_ok(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        uint8_t c = uint8_t(text[i]);
        // The lead byte gives the length: 0xE2 0x86 0x90 (a left arrow) has 0xE2 & 0xF0 == 0xE0,
        // so n is 3. A stray continuation byte, 0xFE or the lead of a four-byte character gives 0
        // and fails.
        size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 0;
        // The second condition catches a character cut off at the end of the text, before the loop
        // below would read past it.
        if (n == 0 || i + n > text.size())
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((uint8_t(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

TEST_F(TermMenu, ModuleBytesNeverControlTheTerminal)
{
    struct Case {
        const char* what;
        int mode;
        std::string bytes;
        std::string shown;  // part of what the console shows
        std::string never;  // what must not reach the console
    };
    // Control bytes appear as their code page 437 glyphs: 0x1B is a left arrow, 0xFE a square. CR
    // and LF keep their effect, so the note that stands for 0x0D must not show. "\a" is used
    // because "\x07def" would be read as one long hex escape.
    const Case cases[] = {
        {"title", TERM_ASCII, "abc\x1b]2;text\adef", "abc\u2190]2;text def", "\x1b]2;"},
        {"clear", TERM_ASCII, "\x1b[2J", "\u2190[2J", "\x1b[2J"},
        {"cursor", TERM_ASCII, "\x1b[5;40H", "\u2190[5;40H", "\x1b[5;40H"},
        {"high bytes", TERM_ASCII, "\x80\xe1\xfe", "\u00c7\u00df\u25a0", "\xfe"},
        {"lines stay lines", TERM_ASCII, "one\r\ntwo", "one\r\ntwo", "\u266a"},
        {"mixed", TERM_MIX, "\x1b", "[1Bh: 27d:\u2190]", "\x1b\x5d"},
    };
    for (const Case& c : cases) {
        t.tl.mode = c.mode;
        // A fresh line, then an emptied buffer: the comparison sees only what this case's bytes
        // bring about.
        term_new_line(t);
        console.drain();
        console.shown.clear();
        for (char b : c.bytes)
            term_ring_put(t, uint8_t(b));
        // Runs until the ring is empty, with a limit of 20 passes so that a stuck ring fails the
        // checks and does not hang the test.
        for (int i = 0; i < 20 && t.ring.count() > 0; ++i)
            term_pass(t);
        const std::string& shown = console.drain();
        EXPECT_THAT(shown, HasSubstr(c.shown)) << c.what;
        EXPECT_THAT(shown, ::testing::Not(HasSubstr(c.never))) << c.what;
        EXPECT_TRUE(utf8_ok(shown)) << c.what;
    }
}

TEST_F(TermMenu, AModuleNameInTheTitleIsShownAsGlyphs)
{
    t.tl.port = 12;
    t.tl.module_kind = 1;
    // The title goes out between ESC]0; and a BEL. A raw 0x07 in the name would end it early, and
    // the ESC after it would start a sequence of the module's choosing.
    t.tl.module_name = "QV\x07\x1b]0;x\x9c";
    EXPECT_EQ(term_title_text(t, TITLE_NORMAL).find('\x1b'), std::string::npos);
    EXPECT_THAT(term_title_text(t, TITLE_NORMAL), HasSubstr("QV\u2022\u2190]0;x\u00a3"));
}

TEST_F(TermMenu, AnOverLongPasteIsRefusedWhole)
{
    t.tl.port = 12;
    t.tl.baud = 9600;
    t.pc.handshake = 0;
    ASSERT_TRUE(com_open(t.pc, 12, 9600));
    // 1200 characters that start like an absolute path, so that only the length speaks against
    // taking it as a file name.
    const std::string slash_path = "/" + std::string(1199, 'x');
    struct Case {
        const char* what;
        std::string typed;
    };
    const Case cases[] = {
        {"bracketed", "\x1b[200~" + slash_path + "\x1b[201~"},
        {"a burst", std::string(5000, 'y')},
    };
    for (const Case& c : cases) {
        out.clear();
        // The console's input buffer is smaller than the paste: typed from beside.
        std::thread typist([&] { console.type(c.typed); });
        // The input may look empty before the typist has begun, so an empty console ends the loop
        // only after more than 20 passes.
        for (int i = 0; i < 400; ++i) {
            term_pass(t);
            if (i > 20 && t.con->pending.empty() && !con_key_available(*t.con, 0))
                break;
        }
        // The last bytes may arrive after the loop saw an empty console; the passes after the join
        // handle them before the line is checked.
        typist.join();
        for (int i = 0; i < 5; ++i)
            term_pass(t);
        ModuleSide side(com12);
        EXPECT_THAT(side.read_burst(50, 20), ::testing::IsEmpty()) << c.what;  // nothing sent
        EXPECT_THAT(out, HasSubstr("refused")) << c.what;
        EXPECT_THAT(out, ::testing::Not(HasSubstr("send "))) << c.what;
    }
}

TEST_F(TermMenu, TheFilePromptCancelsWithEscAndKeepsOnlyFilesThatOpened)
{
    t.tl.port = 12;
    t.tl.baud = 9600;
    t.pc.handshake = 0;
    ASSERT_TRUE(com_open(t.pc, 12, 9600));
    std::ofstream(dir / "good.bin") << "OK";
    t.tl.last_file = dir / "old.bin";
    const ConKey ctrl_f9{CON_VK_F1 + 8, 0, CON_CTRL};
    struct Case {
        std::string typed;
        std::string last_file;
        const char* said;
    };
    // The cases share last_file: the first two must leave old.bin in place, so the one that
    // replaces it stands last.
    const Case cases[] = {
        {"abc\x1b", dir / "old.bin", "Choose File to send"},
        {dir / "missing.bin" + "\r", dir / "old.bin", "cannot open file"},
        {dir / "good.bin" + "\r", dir / "good.bin", "with 2 bytes"},
    };
    for (const Case& c : cases) {
        out.clear();
        console.type(c.typed);
        term_handle_key(t, ctrl_f9);
        EXPECT_EQ(t.tl.last_file, c.last_file) << c.typed;
        EXPECT_THAT(out, HasSubstr(c.said)) << c.typed;
    }
    // The line is read once after all the cases, so a byte sent by the cancelled or the failed one
    // would show up next to "OK".
    ModuleSide side(com12);
    EXPECT_EQ(side.read_burst(500, 50), text_bytes("OK"));  // only the file that opened
}

TEST_F(TermMenu, EscStopsAHardcopyOfASilentModuleAtOnce)
{
    t.tl.port = 12;
    t.tl.baud = 115200;
    t.pc.handshake = 0;
    ASSERT_TRUE(com_open(t.pc, 12, 115200));
    FakeClock clock(1000);
    // Esc is already waiting when the hardcopy starts, so the time measured on the fake clock is
    // the time taken to notice it.
    console.type("\x1b");
    term_handle_key(t, ConKey{CON_VK_F1, 0, CON_CTRL});
    EXPECT_LT(clock.now() - 1000, 2000u) << out;  // a silent module is waited for 20 s
    EXPECT_THAT(out, HasSubstr("Hardcopy stopped"));
    EXPECT_THAT(out, ::testing::Not(HasSubstr("no Zolt/LOM found")));
}

// A port given by -c that is not among this machine's ports: the error says why it cannot be
// opened, as it does for a port that is there but fails.
TEST_F(TermMenu, AGivenPortThatIsNotThereSaysWhy)
{
    t.pc.ports.overrides.erase(PORT_PROGRAMMER);  // no programmer attached
    com_build_port_list(t.tl.ports, t.pc.ports);
    struct Case {
        int port;
        const char* says;
    };
    const Case cases[] = {
        {PORT_PROGRAMMER, "\nError: cannot open COM5512!\nthe USB programmer: not attached"},
        {77, "\nError: cannot open COM77!\nCOM77: no device is known under this number"},
    };
    for (const Case& c : cases) {
        out.clear();
        // Set beforehand as a port given at the start is, so no menu key is typed; the one blank
        // answers the error.
        t.tl.port = c.port;
        console.type(" ");  // the key the error waits for
        EXPECT_EQ(term_choose_destination(t), 0) << c.port;
        EXPECT_THAT(out, HasSubstr(c.says));
        EXPECT_FALSE(com_is_open(t.pc));
    }
}

// A rate key while the port is gone: the title goes on saying that it is gone; the port comes
// back at the new rate, and the title names that rate then.
TEST_F(TermMenu, ARateKeyWhileThePortIsGoneIsTakenWhenItComesBack)
{
    auto gone = std::make_unique<PtyPair>();
    PtyPair back;
    const std::string path = dir / "com7";
    // The override names a symbolic link, so the device behind COM7 can be exchanged while the
    // port mapping stays the same.
    ASSERT_EQ(symlink(gone->slave_path().c_str(), path.c_str()), 0);
    t.pc.ports.overrides[7] = path;
    t.pc.handshake = 0;
    t.tl.port = 7;
    t.tl.baud = 9600;
    ASSERT_TRUE(com_open(t.pc, 7, 9600));
    gone->close_master();
    const std::string disconnected = "\x1b]0;REZ Uvorirar - COM7: disconnected\x07";
    auto count = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    // Until the join only this thread reads the console, since drain() has no lock; the main
    // thread just runs the terminal's passes.
    std::thread user([&] {
        // Once the title says the port is gone: ALT+7, which shows the same title again; then
        // the adapter comes back.
        EXPECT_TRUE(eventually([&] { return count(console.drain(), disconnected) >= 1; }));
        // ESC followed by '7' is ALT+7. The literal is split because "\x1b7" would be read as a
        // single hex escape.
        console.type("\x1b"
                     "7");
        // The second title shows that the key was handled while the port was still gone; only then
        // may the adapter return.
        EXPECT_TRUE(eventually([&] { return count(console.drain(), disconnected) >= 2; }));
        // The new link is made under another name and renamed over the old one, because symlink()
        // fails on an existing name and the rename leaves no moment without a path.
        const std::string moved = path + ".new";
        (void)!symlink(back.slave_path().c_str(), moved.c_str());
        (void)!rename(moved.c_str(), path.c_str());
    });
    // The comma operator runs one pass of the terminal before each look at the counter.
    EXPECT_TRUE(
        eventually([&] { return term_pass(t), t.disconnects != 0; }, EVENTUALLY_DEADLINE, [] {}));
    user.join();
    ASSERT_TRUE(com_is_open(t.pc));
    EXPECT_EQ(t.tl.baud, 57600);
    EXPECT_EQ(back.baud(), 57600);
    EXPECT_THAT(t.title, HasSubstr("COM7: 57600 baud"));
    const std::string shown = console.drain();
    // The first mention of the new rate in everything shown has to come after the last
    // "disconnected" title.
    const size_t named = shown.find("57600 baud");
    ASSERT_NE(named, std::string::npos) << shown;
    EXPECT_GT(named, shown.rfind(disconnected)) << "a rate was named while the port was gone";
}

}  // namespace
