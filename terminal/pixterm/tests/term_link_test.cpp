// Pixterm against a module on a pseudo-terminal and against fake peers on the link: key
// bytes, the macro upload, the RS-485 scan, the hardcopy read-out and the port hand-over.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <random>
#include <thread>

#include "applink/term_window.h"
#include "applink/pipe_msg.h"
#include "eventually.h"
#include "fake_preview.h"
#include "golden_files.h"
#include "hc_replies.h"
#include "proglink/link_core.h"
#include "imaging/codecs/bmp.h"
#include "platform/clock.h"
#include "platform/file_io.h"
#include "seriallink/com_link.h"
#include "seriallink/identify.h"
#include "seriallink/line_note.h"
#include "seriallink/link_error.h"
#include "seriallink/proto_frame.h"
#include "support/pty_memory_module.h"
#include "support/pty_module.h"
#include "term_display.h"
#include "term_hardcopy.h"
#include "term_loop.h"
#include "term_send.h"
#include "term_start.h"

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

class TermPty : public ::testing::Test {
protected:
    PtyPair pty;
    PtyTempDir dir;
    Term t;
    std::string out;

    void SetUp() override
    {
        t.pc = link_on_pty(TERM_LINK, pty, dir);
        t.pc.cts_limit = 10;
        t.pc.timing = {20, 10, 10, 10, 10, 0, 0};
        t.capture = &out;
        t.program_dir = dir.path() + "/";
        t.tl.hardcopy_base = dir / "Hardcopy";
    }
    void open(int baud, int protocol)
    {
        t.pc.handshake = 0;
        t.pc.protocol = protocol;
        t.tl.port = 3;
        t.tl.baud = baud;
        ASSERT_TRUE(com_open(t.pc, 3, baud)) << com_last_error(t.pc);
    }
    void TearDown() override { com_close(t.pc); }
};

TEST_F(TermPty, TypedCarriageReturnSendsCrLfRawAndInFrames)
{
    open(9600, PROTOCOL_RAW);
    {
        FakeModule module(pty, ModuleScript().expect(hex("0D 0A")).expect(hex("41")));
        term_send_key(t, '\r', true);
        t.tl.code_table = true;
        t.settings.codes['a'] = 'A';
        term_send_key(t, 'a', true);  // translated: typed
        EXPECT_THAT(module.finish(), IsEmpty());
    }
    t.pc.protocol = PROTOCOL_SMALL;
    {
        FakeModule module(pty, ModuleScript()
                                   .expect(plain_small_frame(SP_DC1, hex("0D")))
                                   .reply(hex("06"))
                                   .expect(plain_small_frame(SP_DC1, hex("0A")))
                                   .reply(hex("06"))
                                   .expect(plain_small_frame(SP_DC1, hex("61")))
                                   .reply(hex("06")));
        term_send_key(t, '\r', true);
        term_send_key(t, 'a', false);  // an F-key or ALT code is never translated
        EXPECT_THAT(module.finish(), IsEmpty());
    }
}

// A module in the small protocol: acknowledges every frame, answers 'P' and 'I', keeps the
// data frames, and acknowledges address selections only for `addresses`.
struct SmallModule {
    std::vector<int> addresses;
    std::vector<Bytes> data;
    std::vector<int> selected;
    void operator()(ModuleSide& m)
    {
        while (!m.stopped()) {
            auto f = m.read_small(300);
            if (!f)
                continue;
            if (f->type == SP_DC2 && f->data.size() == 3 && f->data[0] == 'A' &&
                f->data[1] == 'S') {
                selected.push_back(f->data[2]);
                if (std::find(addresses.begin(), addresses.end(), f->data[2]) != addresses.end())
                    m.ack();
                else
                    m.nak();
            } else if (f->type == SP_DC2 && f->data == Bytes{'P'}) {
                m.ack();
                m.send_small(SP_DC2, {64, 0, 0});
            } else if (f->type == SP_DC2 && f->data == Bytes{'I'}) {
                m.ack();
                m.send_small(SP_DC2, {0, 200});
            } else if (f->type == SP_DC1) {
                m.ack();
                data.push_back(f->data);
            } else {
                m.nak();
            }
        }
    }
};

// A terminal left alone makes longer passes, and asks a module in the small protocol for its
// output in each of them (a busy one only every sixth): what the module sends still shows.
TEST_F(TermPty, ALeftAloneTerminalAsksAPacketModuleEveryPass)
{
    open(115200, PROTOCOL_SMALL);
    // The module always answers: waits that a loaded machine cannot run out, one attempt.
    t.pc.timing = {2000, 2000, 2000, 2000, 2000, 1, 1, 0};
    const Bytes ask = plain_small_frame(SP_DC2, Bytes{'S'});
    Bytes hi = hex("06"), none = hex("06");
    for (uint8_t b : plain_small_frame(SP_DC1, text_bytes("hi")))
        hi.push_back(b);
    for (uint8_t b : plain_small_frame(SP_DC1, Bytes{}))
        none.push_back(b);
    FakeModule module(pty, ModuleScript().expect(ask).reply(none).expect(ask).reply(hi));
    ASSERT_TRUE(ask_pace_idle(t.pace, clock_now_ms()));  // nothing typed or received yet
    term_pass(t);
    term_pass(t);
    EXPECT_THAT(module.finish(), IsEmpty());
    EXPECT_THAT(out, HasSubstr("hi"));
}

// Switching the module's protocol back on leaves Pixterm in the small protocol, also after
// the short one; off, in raw bytes.
TEST_F(TermPty, ProtocolSwitchLeavesTheSmallProtocolOnOrNone)
{
    open(115200, PROTOCOL_SHORT);
    const Bytes on = proto_switch_command(1), off = proto_switch_command(0);
    FakeModule module(pty, ModuleScript()
                               .expect(plain_short_frame(SP_DC3, on))
                               .reply(hex("06"))
                               .expect(plain_small_frame(SP_DC1, off))
                               .reply(hex("06")));
    EXPECT_TRUE(module_link_switch_protocol(term_module_link(t), 1));
    EXPECT_EQ(t.pc.protocol, PROTOCOL_SMALL);
    EXPECT_TRUE(module_link_switch_protocol(term_module_link(t), 0));
    EXPECT_EQ(t.pc.protocol, PROTOCOL_RAW);
    EXPECT_THAT(module.finish(), IsEmpty());
}

TEST_F(TermPty, MacroUploadGoesToTheSdCard)
{
    open(115200, PROTOCOL_SMALL);
    t.tl.module_kind = 2;
    std::ofstream(dir / "demo.QMM", std::ios::binary) << "text #AB1\r\n/** c\r\n#CD\r\n";
    SmallModule sm;
    {
        FakeModule module(pty, std::ref(sm));
        term_send_by_type(t, "\"" + dir / "demo.QMM" + "\"");
        module.stop();
    }
    ASSERT_EQ(sm.data.size(), 3u);
    EXPECT_EQ(std::string(sm.data[0].begin(), sm.data[0].end()),
              "#FDC</_temp>\n#FWO</_temp/demo.qmc>0\n#FWD11,");
    EXPECT_EQ(std::string(sm.data[1].begin(), sm.data[1].end()), "#AB1\r\n#CD\r\n");
    EXPECT_EQ(std::string(sm.data[2].begin(), sm.data[2].end()), "\n#FWC\n#MRN</_temp/demo.qmc>\n");
    EXPECT_THAT(out, HasSubstr("Create file on SDcard: </_temp/demo.qmc>\nremove spaces+comments "
                               "(orgsize 23) -> send 11 bytes:     "));
    EXPECT_THAT(out, HasSubstr("100% ok \nStart macro </_temp/demo.qmc>"));
}

// A module of the newest series that takes the first `taken` data frames and then falls
// silent, like one switched off in the middle of an upload. It notes every frame it is sent.
struct FallingSilent {
    size_t taken = 0;
    std::vector<Bytes> seen;  // the data of every DC1 frame sent, taken or not
    void operator()(ModuleSide& m)
    {
        size_t acked = 0;
        while (!m.stopped()) {
            auto f = m.read_small(300);
            if (!f || f->type != SP_DC1)
                continue;
            seen.push_back(f->data);
            if (acked < taken) {
                ++acked;
                m.ack();
            }
        }
    }
};

// An upload the module does not take whole is neither closed nor started: without the
// opening command no file data goes, and a file cut short gets no closing; the console says
// that the upload failed, never that the macro starts.
TEST_F(TermPty, AMacroUploadTheModuleDoesNotTakeIsNotStarted)
{
    struct Case {
        size_t taken;
        const char* says;
    };
    const Case cases[] = {
        {0, "\nupload failed: the module did not take the command to create </_temp/big.qmc>"},
        {2, "\nTimeout CTS ?\nupload failed: the module's file </_temp/big.qmc> is incomplete "
            "and was not started"},
    };
    open(115200, PROTOCOL_SMALL);
    t.tl.module_kind = 2;
    std::ofstream(dir / "big.QMC", std::ios::binary) << std::string(1000, 'B');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taken);
        out.clear();
        FallingSilent module_side;
        module_side.taken = c.taken;
        {
            FakeModule module(pty, std::ref(module_side));
            EXPECT_EQ(term_send_by_type(t, dir / "big.QMC"), TermSent::STOPPED);
            module.stop();
        }
        EXPECT_THAT(out, HasSubstr(c.says));
        EXPECT_THAT(out, Not(HasSubstr("Start macro")));
        ASSERT_FALSE(module_side.seen.empty());
        for (const Bytes& frame : module_side.seen) {
            const std::string text(frame.begin(), frame.end());
            EXPECT_THAT(text, Not(HasSubstr("#FWC")));
            if (c.taken == 0) {  // only the opening command, in its attempts
                EXPECT_THAT(text, ::testing::StartsWith("#FDC<"));
            }
        }
    }
}

// The adapter pulled in the middle of a file send, raw or in the small protocol: the send ends
// saying that the port has gone, as wiresend and Zoltterminal say it, never that the module or
// the line did not take the bytes.
TEST_F(TermPty, APortThatGoesDuringAFileSendIsSaidSo)
{
    Bytes content(100000);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = uint8_t(i * 7 + 1);
    const std::string path = dir / "big.DF";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
    for (int protocol : {PROTOCOL_RAW, PROTOCOL_SMALL}) {
        SCOPED_TRACE(protocol);
        PtyPair line;
        t.pc = link_on_pty(TERM_LINK, line, dir);
        t.pc.cts_limit = 10;
        t.pc.timing = {20, 10, 10, 10, 10, 0, 0};
        t.pc.handshake = 0;
        t.pc.protocol = protocol;
        t.tl.port = 3;
        t.tl.baud = 115200;
        ASSERT_TRUE(com_open(t.pc, 3, 115200)) << com_last_error(t.pc);
        out.clear();
        {
            // Some of the file, then the adapter goes.
            FakeModule module(line, [&](ModuleSide& m) {
                if (protocol == PROTOCOL_RAW) {
                    m.read(2000, 10000);
                } else {
                    for (int taken = 0; taken < 3;) {
                        auto f = m.read_small(10000);
                        if (!f)
                            return;
                        if (f->type == SP_DC1)
                            ++taken;
                        m.ack();
                        if (f->type == SP_DC2 && f->data == Bytes{'P'})
                            m.send_small(SP_DC2, {64, 0, 0});
                        else if (f->type == SP_DC2 && f->data == Bytes{'I'})
                            m.send_small(SP_DC2, {0, 200});
                    }
                }
                m.hang_up();
            });
            EXPECT_EQ(term_send_file(t, path), TermSent::STOPPED) << out;
            EXPECT_THAT(module.finish(), IsEmpty());
        }
        EXPECT_THAT(out, HasSubstr("\n" + std::string(link_error_message(LinkError::REMOVED))));
        EXPECT_THAT(out, Not(HasSubstr("Timeout CTS ?")));
        com_close(t.pc);
        t.pc = link_on_pty(TERM_LINK, pty, dir);  // never a record of a line that is gone
    }
}

// A file of more than the port holds, to a module that takes it at 2400 baud: the writes that
// wait for room are given the line time of what is ahead of them (room comes back kilobytes
// at a time, seconds of line each), and the file goes whole, each byte once.
TEST_F(TermPty, AFileBeyondWhatThePortHoldsGoesWholeAtALowRate)
{
    open(2400, PROTOCOL_RAW);
    const Bytes content = fake_upload_beyond(pty_capacity(size_t(t.pc.block_size)) + 1536);
    std::ofstream(dir / "big.EEP", std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
    FakeEepromConfig cfg;
    cfg.rate = cfg.pace_baud = 2400;
    FakeEeprom module(pty, cfg);
    EXPECT_EQ(term_send_file(t, dir / "big.EEP"), TermSent::SENT) << out;
    EXPECT_THAT(out, EndsWith("100% ok "));
    EXPECT_EQ(t.pc.written, content.size());
    module.stop();
    EXPECT_THAT(module.failures(), IsEmpty());
}

// What the link says about the line's note stands on a line of its own: the send line after
// the wait for an earlier program's bytes begins a line, and the percentages after a note that
// cannot be written start the notice's next line instead of writing over its end.
TEST_F(TermPty, NoticesOfTheLinesNoteStandOnLinesOfTheirOwn)
{
    Bytes content;
    while (content.size() < 200)
        for (char c : std::string("\x1bZL\0\0Hello\0", 10))
            content.push_back(uint8_t(c));
    const std::string path = dir / "up.EEP";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
    // An earlier program's raw send still on the line for 2.5 s more (said from 2 s on).
    std::string why;
    ASSERT_TRUE(note_earlier_send(pty, dir, 1200, 2500, &why)) << why;
    t.pc.handshake = 0;
    t.tl.port = 3;
    t.tl.baud = 9600;
    ASSERT_TRUE(term_open_line(t, 3, 9600)) << com_last_error(t.pc);
    {
        FakeModule module(pty, [&](ModuleSide& m) { m.read(content.size(), 10000); });
        EXPECT_EQ(term_send_file(t, path), TermSent::SENT) << out;
        EXPECT_THAT(module.finish(), IsEmpty());
    }
    EXPECT_THAT(out, StartsWith("\nthe line still carries an earlier program's bytes: up to "));
    EXPECT_THAT(out,
                HasSubstr(" at 1200 baud\nsend " + path + " with 200 bytes:     \b\b\b\b 48%"));

    // No note can be written: said once the send has begun.
    out.clear();
    std::ofstream(dir / "no-folder").put('x');
    t.pc.ports.notes_dir = dir / "no-folder/lines";
    {
        FakeModule module(pty, [&](ModuleSide& m) { m.read(content.size(), 10000); });
        EXPECT_EQ(term_send_file(t, path), TermSent::SENT) << out;
        EXPECT_THAT(module.finish(), IsEmpty());
    }
    EXPECT_THAT(out, StartsWith("send " + path + " with 200 bytes:     \nline notes cannot be"));
    EXPECT_THAT(out, EndsWith("next program\n 48%\b\b\b\b 96%\b\b\b\b100%\b\b\b\b100% ok "));
}

TEST_F(TermPty, ScanFindsTwoModulesAndSelectsTheFirst)
{
    open(115200, PROTOCOL_SMALL);
    SmallModule sm;
    sm.addresses = {3, 7};
    {
        FakeModule module(pty, std::ref(sm));
        EXPECT_EQ(term_scan(t), 3);
        module.stop();
    }
    EXPECT_THAT(out, HasSubstr("\rfound 2 modules\nselect first module with address 3\n"));
    ASSERT_FALSE(sm.selected.empty());
    EXPECT_EQ(sm.selected.back(), 3);
    EXPECT_EQ(t.pc.retries, 3);
}

// The hardcopy of a module: identification, the rate switch up and back, the request and
// the reply, decoded into Hardcopy.bmp and then Hardcopy(2).bmp.
TEST_F(TermPty, HardcopyOfAMonochromeModuleAtAHigherRate)
{
    open(9600, PROTOCOL_RAW);
    Bytes rows((240 / 8) * 128, 0);
    rows[0] = 0x80;                // top-left dot
    rows[rows.size() - 1] = 0x01;  // bottom-right dot
    Bytes reply = hex("F0 80");    // width and height
    reply.insert(reply.end(), rows.begin(), rows.end());
    auto script = [&] {
        return ModuleScript()
            .expect(hex("1B 3F"))
            .reply(hex("F0 80 48"))  // 240 x 128 'H': LOM436-D
            .expect(hex("1B 58 01 1B 2B 07"))
            .await_baud(115200)
            .expect(hex("1B 48 00 00 EF 7F"))
            .reply(reply)
            .expect(hex("1B 58 01 1B 2B 03"))
            .await_baud(9600);
    };
    for (const char* name : {"Hardcopy.bmp", "Hardcopy(2).bmp"}) {
        FakeModule module(pty, script());
        EXPECT_EQ(term_hardcopy(t), 1);
        EXPECT_THAT(module.finish(), IsEmpty()) << name;
        EXPECT_EQ(t.tl.baud, 9600);
        DibImage pic;
        ASSERT_TRUE(bmp_read(pic, dir / name)) << out;
        EXPECT_EQ(pic.width(), 240);
        EXPECT_EQ(pic.height(), 128);
        EXPECT_EQ(pic.bpp(), 1);
        EXPECT_EQ(pic.row(0)[0], 0x80);
        EXPECT_EQ(pic.row(127)[29], 0x01);
        EXPECT_THAT(out, HasSubstr(std::string("saved as file:\n '") + dir / name + "'"));
    }
}

// A faster rate the port does not take is not told to the module: the hardcopy comes at the
// rate the terminal has, and the console says why.
TEST_F(TermPty, HardcopyAtARateThePortDoesNotTakeStaysAtTheTerminalsRate)
{
    open(9600, PROTOCOL_RAW);
    t.pc.dev.refuses_rate = [](int baud) { return baud == 115200; };
    Bytes reply = hex("F0 80");  // 240 x 128, every dot clear
    reply.resize(2 + (240 / 8) * 128, 0);
    FakeModule module(pty, ModuleScript()
                               .expect(hex("1B 3F"))
                               .reply(hex("F0 80 48"))
                               .expect(hex("1B 48 00 00 EF 7F"))
                               .reply(reply));
    EXPECT_EQ(term_hardcopy(t), 1) << out;
    EXPECT_THAT(module.finish(), IsEmpty());
    EXPECT_EQ(t.tl.baud, 9600);
    EXPECT_EQ(pty.baud(), 9600);
    EXPECT_THAT(out, HasSubstr("\nThe port does not take 115200 baud: read at 9600 baud"));
    EXPECT_THAT(out, HasSubstr("saved as file"));
}

TEST_F(TermPty, HardcopyOfAColourModuleWithRuns)
{
    open(115200, PROTOCOL_RAW);
    Bytes reply(30, 0);
    reply[29] = 1;
    // 320 x 240 dots: 600 runs of 128 units; the first run red, the rest white.
    for (int i = 0; i < 600; ++i) {
        Bytes run = i == 0 ? hex("FF 00 F8") : hex("FF FF FF");
        reply.insert(reply.end(), run.begin(), run.end());
    }
    FakeModule module(pty, ModuleScript()
                               .expect(hex("1B 3F"))
                               .reply(hex("FF FF 48 40 01 F0 00 10 41"))
                               .expect(hex("1B 55 52 1B 55 48 00 00 00 00 3F 01 EF 00"))
                               .reply(reply));
    EXPECT_EQ(term_hardcopy(t), 1);
    EXPECT_THAT(module.finish(), IsEmpty());
    DibImage pic;
    ASSERT_TRUE(bmp_read(pic, dir / "Hardcopy.bmp")) << out;
    EXPECT_EQ(pic.bpp(), 24);
    const uint8_t* top = pic.row(0);
    EXPECT_EQ(top[0], 0);
    EXPECT_EQ(top[2], 255);
    EXPECT_EQ(top[3 * 127 + 2], 255);
    EXPECT_EQ(top[3 * 128], 255);  // white from dot 128 on
    EXPECT_THAT(out, HasSubstr("row 240 of 240"));
}

// A LOM436-D that sends the first byte of its screen and no more.
ModuleScript cut_short_hardcopy()
{
    return std::move(ModuleScript()
                         .expect(hex("1B 3F"))
                         .reply(hex("F0 80 48"))
                         .expect(hex("1B 48 00 00 EF 7F"))
                         .reply(hex("F0 80 FF")));
}

TEST_F(TermPty, SilentModuleEndsTheReadOutAfterTheTimeOut)
{
    open(115200, PROTOCOL_RAW);
    FakeModule module(pty, cut_short_hardcopy());
    EXPECT_EQ(term_hardcopy(t), 1);
    EXPECT_THAT(module.finish(), IsEmpty());
    EXPECT_THAT(out, HasSubstr("Hardcopy incomplete: the module stopped after 1 of 3840 bytes"));
    EXPECT_FALSE(std::ifstream(dir / "Hardcopy.bmp").good());

    // No module at all.
    out.clear();
    EXPECT_EQ(term_hardcopy(t), 0);
}

// A pulled adapter ends the read-out at once and says so.
TEST_F(TermPty, PulledAdapterEndsTheReadOutAtOnce)
{
    open(115200, PROTOCOL_RAW);
    FakeModule module(pty, std::move(cut_short_hardcopy().hang_up()));
    const uint64_t start = clock_now_ms();
    EXPECT_EQ(term_hardcopy(t), 1);
    EXPECT_LT(clock_now_ms() - start, uint64_t(TERM_HARDCOPY_SILENCE_MS));
    EXPECT_THAT(module.finish(), IsEmpty());
    EXPECT_THAT(out, HasSubstr("Hardcopy incomplete: the port has gone (adapter unplugged?) "
                               "after "));
    EXPECT_FALSE(std::ifstream(dir / "Hardcopy.bmp").good());
}

TEST_F(TermPty, PortIsHandedToTheViewerAndTakenBack)
{
    open(9600, PROTOCOL_RAW);
    LinkPtr link = link_open(dir.path() + "/link");
    t.link = link.get();
    t.self =
        link_create(*link, TERM_WINDOW_CLASS, "REZ Uvorirar", [](const LinkMessage&) { return 0; });
    FakePreview preview(dir, 3);
    term_handover_check(t);
    EXPECT_EQ(preview.claims.load(), 4);  // yes three times, then no
    EXPECT_TRUE(com_is_open(t.pc));
    EXPECT_EQ(t.title_code, TITLE_NORMAL);
    // While it was held, the title said so (seen by the other programs on the link).
    bool found = false;
    for (const LinkEndpoint& ep : link_list(*link))
        found |= ep.title == term_title_text(t, TITLE_NORMAL);
    EXPECT_TRUE(found);
}

TEST_F(TermPty, ASilentPeerCountsAsNo)
{
    open(9600, PROTOCOL_RAW);
    LinkPtr link = link_open(dir.path() + "/link");
    LinkPtr deaf = link_open(dir.path() + "/link");  // never pumped: never answers
    link_create(*deaf, "LomEditorWndClass", "LomEditor - demo.lmc",
                [](const LinkMessage&) { return 1; });
    t.link = link.get();
    t.claim_timeout_ms = 100;
    term_handover_check(t);
    EXPECT_TRUE(com_is_open(t.pc));
}

TEST_F(TermPty, HardcopyKeyHandsThePortToTheOpenViewer)
{
    open(19200, PROTOCOL_RAW);
    LinkPtr link = link_open(dir.path() + "/link");
    t.link = link.get();
    FakePreview preview(dir, 2);
    term_handle_key(t, ConKey{CON_VK_F1, 0, CON_CTRL});
    EXPECT_EQ(preview.start_port.load(), 3u);
    EXPECT_EQ(preview.start_baud.load(), 19200u);
    EXPECT_EQ(preview.claims.load(), 3);
    EXPECT_TRUE(com_is_open(t.pc));
}

// A rate key the port refuses leaves the terminal at the port's rate and says so; the rate
// it keeps is the one the viewer is told and the one the port opens at again at once.
TEST_F(TermPty, ARefusedRateKeyKeepsThePortsRateThroughAHandOver)
{
    open(115200, PROTOCOL_RAW);
    t.tl.high_rate = true;
    t.pc.dev.refuses_rate = [](int baud) { return baud == 921600; };
    term_handle_key(t, ConKey{'A', 'A', CON_ALT | CON_SHIFT});
    EXPECT_EQ(t.tl.baud, 115200);
    EXPECT_EQ(pty.baud(), 115200);
    EXPECT_THAT(out, HasSubstr("\nThe port does not take 921600 baud: stays at 115200 baud"));
    EXPECT_THAT(term_title_text(t, TITLE_NORMAL), HasSubstr("COM3: 115200 "));
    term_handle_key(t, ConKey{'3', '3', CON_ALT});  // taken
    EXPECT_EQ(t.tl.baud, 230400);
    EXPECT_EQ(pty.baud(), 230400);

    LinkPtr link = link_open(dir.path() + "/link");
    t.link = link.get();
    FakePreview preview(dir, 1);
    term_handle_key(t, ConKey{'A', 'A', CON_ALT | CON_SHIFT});  // refused again
    term_handle_key(t, ConKey{CON_VK_F1, 0, CON_CTRL});
    EXPECT_EQ(preview.start_baud.load(), 230400u);
    EXPECT_TRUE(com_is_open(t.pc));
    EXPECT_EQ(pty.baud(), 230400);
    EXPECT_THAT(out, Not(HasSubstr("waiting for COM3")));
}

// A rate the port fails to take for another reason than a refusal (its settings cannot be
// written) is named as what happened, not as a rate the port does not take.
TEST_F(TermPty, ARateKeyThatFailsOtherwiseSaysWhatHappened)
{
    open(9600, PROTOCOL_RAW);
    const int null = ::open("/dev/null", O_RDWR);
    ASSERT_GE(null, 0);
    ASSERT_GE(dup2(null, t.pc.dev.fd), 0);  // the port's settings can no longer be read
    close(null);
    term_handle_key(t, ConKey{'5', '5', CON_ALT});
    EXPECT_THAT(out, HasSubstr("\nCannot set 115200 baud: "));
    EXPECT_THAT(out, HasSubstr("is not a serial device: stays at 9600 baud"));
    EXPECT_THAT(out, Not(HasSubstr("does not take")));
    EXPECT_EQ(t.tl.baud, 9600);
}

// A pulled adapter: the port is reopened once a device is there again (the COM number
// points at a link that the test moves to a new pseudo-terminal).
TEST(TermRemoved, PulledAdapterIsReconnected)
{
    PtyTempDir dir;
    auto a = std::make_unique<PtyPair>();
    PtyPair b;
    std::string path = dir / "com3";
    ASSERT_EQ(symlink(a->slave_path().c_str(), path.c_str()), 0);
    Term t;
    t.pc.ports.sys_root = dir / "none";
    t.pc.ports.table_file = dir / "ports.ini";
    t.pc.ports.use_environment = false;
    t.pc.ports.overrides[3] = path;
    t.pc.handshake = 0;
    t.tl.port = 3;
    t.tl.baud = 9600;
    ASSERT_TRUE(com_open(t.pc, 3, 9600));
    a->close_master();
    std::thread plug_in([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // out for a while
        std::string tmp = path + ".new";
        (void)!symlink(b.slave_path().c_str(), tmp.c_str());
        (void)!rename(tmp.c_str(), path.c_str());
    });
    std::string out;
    t.capture = &out;
    // The pass that sees the adapter gone waits in it until it is back.
    EXPECT_TRUE(
        eventually([&] { return term_pass(t), t.disconnects != 0; }, EVENTUALLY_DEADLINE, [] {}));
    plug_in.join();
    EXPECT_EQ(t.disconnects, 1);
    EXPECT_EQ(t.title_code, TITLE_NORMAL);  // shown disconnected, then connected again
    ASSERT_TRUE(com_is_open(t.pc));
    (void)!write(b.master_fd(), "Z", 1);
    EXPECT_TRUE(eventually([&] { return term_pass(t), out.find('Z') != std::string::npos; },
                           EVENTUALLY_DEADLINE, [] {}));
    com_close(t.pc);
}

// A colour module in the small protocol on a port that takes 230400 baud: found by the raw
// probe, it is read at 230400 without the protocol (after the firmware check of the
// ZoltTFT66-R), and both are restored afterwards.
TEST_F(TermPty, ColourReadOutSwitchesRateAndProtocolAndRestoresThem)
{
    open(115200, PROTOCOL_SMALL);
    t.tl.high_rate = true;
    t.hardcopy_answer_ms = 500;  // the wait for an answer to the raw ESC '?'
    Bytes version = text_bytes("\x1bV ZoltTFT66-R  V1.2 (2016) ok");
    Bytes reply(30, 0);
    reply[29] = 1;
    for (int i = 0; i < 1020; ++i) {  // 480 x 272 dots in runs of 128
        Bytes run = hex("FF 1F 00");
        reply.insert(reply.end(), run.begin(), run.end());
    }
    std::vector<uint8_t> off = proto_switch_command(0), on = proto_switch_command(1);
    FakeModule module(pty, ModuleScript()
                               // Asked raw first, the module in the small protocol ignores
                               // ESC '?' and acknowledges the raw probe.
                               .expect(hex("1B 3F"))
                               .expect(hex("12 02 47 01 5C"))
                               .reply(hex("06"))
                               // Output of earlier commands is fetched and dropped first.
                               .expect(plain_small_frame(SP_DC2, hex("53")))
                               .reply(hex("06"))
                               .reply(plain_small_frame(SP_DC1, {}))
                               .expect(plain_small_frame(SP_DC1, hex("1B 3F")))
                               .reply(hex("06"))
                               .expect(plain_small_frame(SP_DC2, hex("53")))
                               .reply(hex("06"))
                               .reply(plain_small_frame(SP_DC1, hex("FF FF 48 E0 01 10 01 10 41")))
                               .expect(plain_small_frame(SP_DC1, hex("1B 58 01 1B 2B 08")))
                               .reply(hex("06"))
                               .await_baud(230400)
                               .expect(plain_small_frame(SP_DC1, hex("1B 53 56")))
                               .reply(hex("06"))
                               .expect(plain_small_frame(SP_DC2, hex("53")))
                               .reply(hex("06"))
                               .reply(plain_small_frame(SP_DC1, version))
                               .expect(plain_small_frame(SP_DC1, Bytes(off.begin(), off.end())))
                               .reply(hex("06"))
                               .expect(hex("1B 55 52 1B 55 48 00 00 00 00 DF 01 0F 01"))
                               .reply(reply)
                               .expect(Bytes(on.begin(), on.end()))
                               .expect(plain_small_frame(SP_DC1, hex("1B 58 01 1B 2B 07")))
                               .reply(hex("06"))
                               .await_baud(115200));
    EXPECT_EQ(term_hardcopy(t), 1) << out;
    EXPECT_THAT(module.finish(), IsEmpty());
    EXPECT_EQ(t.pc.protocol, PROTOCOL_SMALL);
    EXPECT_EQ(t.tl.baud, 115200);
    DibImage pic;
    ASSERT_TRUE(bmp_read(pic, dir / "Hardcopy.bmp")) << out;
    EXPECT_EQ(pic.width(), 480);
    EXPECT_EQ(pic.row(271)[3 * 479], 255);  // blue everywhere
}

// A Zolt436-D in the small protocol, for one read-out: it ignores the raw ESC '?',
// acknowledges the raw probe (it has no 'G' answer), then serves its output in frames of 64
// to 'S' and takes data frames: ESC '?' puts its identification into the output, the
// hardcopy request its screen. Done once the screen has been fetched.
void serve_small_readout(ModuleSide& s, const HcPlan& plan, const Bytes& reply)
{
    const int row = MODULE_ZOLT436_D;
    const int answer_ms = int(EVENTUALLY_DEADLINE.count());
    if (!s.expect({0x1B, '?'}, answer_ms) ||
        !s.expect(Bytes(std::begin(ID_SMALL_PROBE), std::end(ID_SMALL_PROBE))))
        return;
    s.write({SP_ACK});
    Bytes out;
    bool asked = false;
    while (!(asked && out.empty())) {
        auto f = s.read_small();
        if (!f || !f->good)
            return s.fail("expected a frame");
        s.ack();
        if (f->type == SP_DC1) {
            const Bytes answer = f->data == Bytes{0x1B, '?'}
                                     ? hc_test_identification(module_table_full()[row], row)
                                 : f->data == plan.request ? reply
                                                           : Bytes{};
            if (answer.empty())
                return s.fail("unexpected data " + hex_of(f->data));
            asked = f->data == plan.request;
            out.insert(out.end(), answer.begin(), answer.end());
            continue;
        }
        const size_t n = std::min<size_t>(out.size(), 64);
        s.send_small(SP_DC1, Bytes(out.begin(), out.begin() + long(n)));
        out.erase(out.begin(), out.begin() + long(n));
    }
}

// 20 000 stray bytes reach the port right before each of several hardcopies in a row (the
// small protocol on): each read-out drops them and gives the whole screen.
TEST_F(TermPty, StrayBytesOnTheLineBeforeEachHardcopyAreDropped)
{
    open(115200, PROTOCOL_SMALL);
    t.hardcopy_answer_ms = 500;  // the wait for an answer to the raw ESC '?'
    const std::vector<ModuleInfo> table = module_table(TERM_MODULES);
    HcPlan plan;
    ASSERT_TRUE(hc_plan(table[MODULE_ZOLT436_D], HC_PLAN_CONSOLE, plan));
    const Bytes reply = hc_test_reply(plan.cfg, MODULE_ZOLT436_D, 0);
    Bytes stray(20000);
    std::mt19937 noise(436);  // with acknowledges, frame types and lengths among them
    for (uint8_t& b : stray)
        b = uint8_t(noise());
    constexpr int ROUNDS = 4;
    FakeModule module(pty, [&](ModuleSide& s) {
        for (int i = 0; i < ROUNDS && !s.stopped(); ++i) {
            s.write(stray);  // blocks while the port is full
            serve_small_readout(s, plan, reply);
        }
    });
    for (int i = 1; i <= ROUNDS; ++i) {
        SCOPED_TRACE(i);
        // The stray bytes are on the line when the read-out starts.
        ASSERT_TRUE(eventually([&] { return pty.pending_input() > 0; }));
        out.clear();
        EXPECT_EQ(term_hardcopy(t), 1) << out;
        EXPECT_EQ(t.pc.protocol, PROTOCOL_SMALL);
        const std::string saved =
            i == 1 ? dir / "Hardcopy.bmp" : dir / ("Hardcopy(" + std::to_string(i) + ").bmp");
        std::vector<uint8_t> got;
        ASSERT_TRUE(file_read_all(saved, got, 1 << 20)) << out;
        EXPECT_EQ(hc_test_golden({golden_shared_dir("hardcopy")}, "Zolt436-D.bmp", got), "");
    }
    EXPECT_THAT(module.finish(), IsEmpty());
}

}  // namespace
