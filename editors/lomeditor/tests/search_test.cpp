// Search, replace, go to line, statistics and the caret position, offscreen; the dialogs are
// filled in by scripts.
#include "lom_fixture.h"
#include "lom_progress.h"

#include "common/recent_files.h"
#include "common/qt/status_parts.h"
#include "platform/ini.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace {

// Defaults give a plain forward search that ignores case and stops at the end of the text, so a
// case names just the switches it turns on.
struct Choice {
    bool match_case = false, whole_word = false, wrap = false, backwards = false;
};

// Looks a control up by its Qt object name, which in these dialogs is a number. A wrong id or a
// wrong widget type counts as not found and fails the test with the id in the output.
template <class W> W* control(QDialog& d, const char* id)
{
    W* w = d.findChild<W*>(id);
    EXPECT_NE(w, nullptr) << id;
    return w;
}

// Fills the Search dialog and presses "&Search".
std::function<void(QDialog&)> search_for(QString text, Choice c = {})
{
    // Text and choice are captured by value, because the script runs later, when the command opens
    // the dialog and the caller's arguments are gone.
    return [text, c](QDialog& d) {
        control<QComboBox>(d, "3010")->setEditText(text);
        // Each box is set both ways, on or off, so nothing the dialog remembers from an earlier
        // search can leak into this one.
        control<QCheckBox>(d, "3040")->setChecked(c.match_case);
        control<QCheckBox>(d, "3041")->setChecked(c.whole_word);
        control<QCheckBox>(d, "3042")->setChecked(c.wrap);
        // One of an exclusive pair is checked, which clears the other; unchecking a radio button
        // would not select its partner.
        control<QRadioButton>(d, c.backwards ? "3044" : "3043")->setChecked(true);
        // The click comes last: the button is disabled while the text is empty, and it starts the
        // search with whatever is set by then.
        control<QPushButton>(d, "3020")->click();
    };
}

// With selection left false the script picks the whole file as the range.
struct ReplaceChoice {
    bool confirm = false, wrap = false, selection = false;
    bool match_case = false, whole_word = false, backwards = false;
};

// Works like search_for for the Replace dialog. The result is an ordinary function, so another
// script can look at the dialog first and then call it, as the three-line selection test does.
std::function<void(QDialog&)> replace(QString find, QString by, ReplaceChoice c)
{
    return [find, by, c](QDialog& d) {
        control<QComboBox>(d, "4010")->setEditText(find);
        control<QComboBox>(d, "4020")->setEditText(by);
        control<QCheckBox>(d, "4030")->setChecked(c.confirm);
        control<QCheckBox>(d, "4062")->setChecked(c.wrap);
        control<QCheckBox>(d, "4060")->setChecked(c.match_case);
        control<QCheckBox>(d, "4061")->setChecked(c.whole_word);
        control<QRadioButton>(d, c.backwards ? "4071" : "4070")->setChecked(true);
        control<QRadioButton>(d, c.selection ? "4080" : "4081")->setChecked(true);
        control<QPushButton>(d, "4040")->click();
    };
}

struct SearchFixture : LomFixture {
    // Set once to the document opened here. It stays the same when a test opens another file,
    // although the frame's active document changes.
    LomDocument* doc = nullptr;
    explicit SearchFixture(const std::string& text)
    {
        // EXPECT rather than ASSERT, since a fatal googletest assertion returns from the function
        // and so can't be used in a constructor.
        EXPECT_TRUE(start());
        frame->ide_doc_open(dir.write("s/a.lmc", text));
        doc = frame->active_document();
    }
    // Positions count characters of the Qt document, where a line break is one character although
    // the file holds two bytes: in "a x a\r\nxa a" the second line starts at 6. The anchor is the
    // fixed end of a selection and position the moving one; a negative anchor means no selection.
    void caret(int position, int anchor = -1)
    {
        QTextCursor c(doc->edit()->document());
        // The first call moves both ends, the second just the caret. The cursor is a copy, so it
        // takes effect when it is handed back to the edit.
        c.setPosition(anchor < 0 ? position : anchor);
        c.setPosition(position, QTextCursor::KeepAnchor);
        doc->edit()->setTextCursor(c);
    }
    // Start of the match whichever way the search ran; with nothing selected it is the caret
    // itself.
    int selected() const { return doc->edit()->textCursor().selectionStart(); }
    QString last_message() const
    {
        // An empty list has no last element to read, so it yields an empty text and the comparison
        // fails in the ordinary way.
        return prompts.messages.empty() ? QString() : prompts.messages.back().text;
    }
};

// Compared letter for letter with the message the editor shows, spelling included.
const char* NO_MORE = "No more occurences of text found.";

}  // namespace

TEST(LomSearch, FindForwardBackwardWholeWordCaseAndWrap)
{
    // "Beta" 6, "beta" 11, "betamax" 16, "beta" 24.
    SearchFixture fx("alpha Beta beta\r\nbetamax beta\r\n");
    LomFrame& f = *fx.frame;
    // Scripts are queued before the command, because the dialog takes its script while ide_command
    // is still running.
    fx.prompts.dialog_scripts.push_back(search_for("beta"));
    f.ide_command(1310);
    EXPECT_EQ(fx.selected(), 6);
    for (int want : {11, 16, 24}) {
        // Repeats the last search without a dialog, so no script is queued. Each search goes on
        // from the match that is selected.
        f.ide_command(1320);
        EXPECT_EQ(fx.selected(), want);
    }
    f.ide_command(1320);  // no wrap: the end
    EXPECT_EQ(fx.last_message(), NO_MORE);
    // A failed search leaves the last match selected, which is why the backward search below
    // starts at 24 and reaches 16.
    EXPECT_EQ(fx.selected(), 24);
    f.ide_command(1330);
    EXPECT_EQ(fx.selected(), 16);
    // The backward command also changes the remembered direction, though the dialog had chosen
    // forwards.
    EXPECT_EQ(f.find_options().direction, 2);

    struct Case {
        Choice choice;
        int from;
        std::vector<int> found;
    };
    // Starting points inside a word are deliberate. From 20, within "betamax", the forward search
    // meets 24 and then wraps to 6. From 8, within "Beta", the backward search can't take the
    // match at 6, as it ends after the caret, so it wraps to 24 and gets to 6 last.
    const Case cases[] = {
        {{.match_case = true}, 0, {11, 16, 24}},
        {{.whole_word = true}, 0, {6, 11, 24}},
        {{.match_case = true, .whole_word = true}, 8, {11, 24}},
        {{.backwards = true}, 29, {24, 16, 11, 6}},
        {{.wrap = true}, 20, {24, 6, 11, 16}},
        {{.whole_word = true, .wrap = true, .backwards = true}, 8, {24, 11, 6}},
    };
    for (const Case& c : cases) {
        // Drops the selection left by the previous case, so each case starts from its own
        // position.
        fx.caret(c.from);
        fx.prompts.dialog_scripts.push_back(search_for("beta", c.choice));
        f.ide_command(1310);
        // The first match comes from the dialog, the others from the repeat commands in the same
        // direction. The loop stops at the expected count and so doesn't run into the message at
        // the end.
        std::vector<int> got{fx.selected()};
        while (got.size() < c.found.size()) {
            f.ide_command(c.choice.backwards ? 1330 : 1320);
            got.push_back(fx.selected());
        }
        EXPECT_EQ(got, c.found) << c.from;
    }
    EXPECT_EQ(f.settings().find[1], "beta");
    EXPECT_EQ(f.settings().find[2], "");  // the same text is listed once

    // The Search button waits for a text; nothing found is said.
    fx.prompts.dialog_scripts.push_back([](QDialog& d) {
        control<QComboBox>(d, "3010")->setEditText("");
        EXPECT_FALSE(control<QPushButton>(d, "3020")->isEnabled());
        control<QComboBox>(d, "3010")->setEditText("gamma");
        EXPECT_TRUE(control<QPushButton>(d, "3020")->isEnabled());
        control<QPushButton>(d, "3020")->click();
    });
    // Taken beforehand, so that exactly one new message is proved; the text alone could be left
    // over from the earlier failed search.
    size_t shown = fx.prompts.messages.size();
    f.ide_command(1310);
    ASSERT_EQ(fx.prompts.messages.size(), shown + 1);
    EXPECT_EQ(fx.last_message(), NO_MORE);
}

TEST(LomSearch, ReplaceAllWithoutQuestionsRunsOnceAndChangesTheSettings)
{
    SearchFixture fx("a x a\r\nxa a\r\n");
    LomFrame& f = *fx.frame;
    fx.caret(6);  // after the second "a": everything is replaced all the same
    // The replacement holds the search text, so a run that searched its own output would find more
    // than the four matches at 0, 4, 7 and 9.
    fx.prompts.dialog_scripts.push_back(replace("a", "aa", {.wrap = true}));
    f.ide_command(1340);
    EXPECT_EQ(fx.doc->bytes(), "aa x aa\r\nxaa aa\r\n");
    EXPECT_EQ(fx.last_message(), "replaced 4 of 4 occurences");
    // The dialog asked for wrap, yet the stored options have it off after the run.
    EXPECT_EQ(f.settings().find_option, "0,0,0,0,1,11");  // wrap off, forwards, the file
    EXPECT_EQ(f.settings().replace[1], "aa");
    // The run is one step of the undo history.
    fx.doc->edit()->undo();
    EXPECT_EQ(fx.doc->bytes(), "a x a\r\nxa a\r\n");
    // Undoing the single step leads back to the state as loaded, so the document no longer counts
    // as changed.
    EXPECT_FALSE(fx.doc->modified());
    fx.doc->edit()->redo();
    EXPECT_EQ(fx.doc->bytes(), "aa x aa\r\nxaa aa\r\n");
    // The file is read after the frame has closed, to check what a later start would find there.
    f.close();
    IniFile ini;
    ASSERT_TRUE(ini_load(ini, fx.bin() + "LomEditor.ini"));
    EXPECT_EQ(ini_get_string(ini, "LomEditor", "FindOption", ""), "0,0,0,0,1,11");
    EXPECT_EQ(ini_get_string(ini, "LomEditor", "Find1", ""), "a");
    EXPECT_EQ(ini_get_string(ini, "LomEditor", "Replace1", ""), "aa");
}

TEST(LomSearch, ReplaceWithQuestionsGoesRoundOnce)
{
    SearchFixture fx("b b b\r\n");
    LomFrame& f = *fx.frame;
    // No, No, Yes.
    fx.prompts.answers = {IdeAnswer::NO, IdeAnswer::NO, IdeAnswer::YES};
    fx.prompts.dialog_scripts.push_back(replace("b", "c", {.confirm = true}));
    f.ide_command(1340);
    EXPECT_EQ(fx.doc->bytes(), "b b c\r\n");
    EXPECT_EQ(fx.last_message(), "replaced 1 of 3 occurences");
    // With wrap on, answering No to everything ends where the search began.
    fx.caret(2);
    // With the queue empty, each question is answered No by ScriptedPrompts. From 2 the run asks
    // about 2, wraps, asks about 0 and is done.
    fx.prompts.answers.clear();
    fx.prompts.dialog_scripts.push_back(replace("b", "c", {.confirm = true, .wrap = true}));
    f.ide_command(1340);
    EXPECT_EQ(fx.prompts.questions.size(), 5u);  // 3 before, 2 now
    EXPECT_EQ(fx.last_message(), "replaced 0 of 2 occurences");
    // Cancel stops at once.
    fx.caret(0);
    fx.prompts.answers = {IdeAnswer::CANCEL};
    fx.prompts.dialog_scripts.push_back(replace("b", "c", {.confirm = true, .wrap = true}));
    f.ide_command(1340);
    // The match that was being asked about counts as found although it was cancelled, hence 1 and
    // not 0.
    EXPECT_EQ(fx.last_message(), "replaced 0 of 1 occurences");
    EXPECT_EQ(fx.doc->bytes(), "b b c\r\n");
}

TEST(LomSearch, ReplaceAllWithoutQuestionsMeetsWhatSayingYesToEachWould)
{
    // One run of the table. In "-- --" with whole words, the first "-" becomes "a"; the second now
    // touches a letter, is no whole word any more and stays, giving "a- a-". Going backwards the
    // same happens from the other side.
    struct Case {
        std::string text;
        QString find, by;
        const char* flags;  // c match case, w whole words, b backwards, s in the selection
        int from, anchor;   // the caret or selection the run starts from
        std::string result;
    };
    const std::string alphas = "Alpha alpha ALPHA\r\nalphabet\r\n";
    const Case cases[] = {
        // Case, whole words, and the case of Latin-1 letters.
        {alphas, "alpha", "beta", "", 0, -1, "beta beta beta\r\nbetabet\r\n"},
        {alphas, "alpha", "beta", "c", 0, -1, "Alpha beta ALPHA\r\nbetabet\r\n"},
        {alphas, "ALPHA", "beta", "w", 0, -1, "beta beta beta\r\nalphabet\r\n"},
        {"\xC4rger \xE4rger\r\n", QString::fromLatin1("\xE4rger"), "x", "", 0, -1, "x x\r\n"},
        // Overlapping occurrences; a replacement that holds the search text.
        {"aaaa aaa\r\n", "aa", "a", "", 0, -1, "aa aa\r\n"},
        {"a\r\nba\r\n", "a", "aa", "", 0, -1, "aa\r\nbaa\r\n"},
        // A replacement next to an occurrence makes it part of a word, on either side.
        {"-- --\r\n", "-", "a", "w", 0, -1, "a- a-\r\n"},
        {"-- --\r\n", "-", "a", "wb", 5, -1, "-a -a\r\n"},
        // Backwards from the caret; inside a selection.
        {"ab ab ab ab\r\n", "ab", "x", "b", 7, -1, "x x ab ab\r\n"},
        {"ab\r\nab ab\r\nab\r\n", "ab", "xyz", "s", 9, 2, "ab\r\nxyz xyz\r\nab\r\n"},
        // A no-break space is found as a blank; a whole-word search runs on past a part of a
        // word; nothing found.
        {"a\240b a b\r\n", " ", "_", "", 0, -1, "a_b_a_b\r\n"},
        {"xa.a.\r\n", "a.", "y", "w", 0, -1, "xa.a.\r\n"},
        {"abc\r\n", "d", "x", "", 0, -1, "abc\r\n"},
    };
    // One editor serves all the cases; the text is loaded anew for each run.
    SearchFixture fx("");
    LomFrame& f = *fx.frame;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string flags = c.flags;
        auto has = [&](char flag) { return flags.find(flag) != std::string::npos; };
        // Indexed by confirm: element 1 is the run with questions, element 0 the run without.
        std::string result[2];
        QString said[2];
        std::pair<int, int> selected[2];
        for (bool confirm : {true, false}) {
            // Both runs need the same start, so the text is put back first and the caret set on
            // the new text afterwards.
            fx.doc->load_bytes(c.text);
            fx.caret(c.from, c.anchor);
            // More than any case asks for. Running out would turn the remaining answers into No
            // and make the two runs differ; assigning also drops what the previous run left over.
            fx.prompts.answers.assign(20, IdeAnswer::YES);
            const ReplaceChoice choice = {.confirm = confirm,
                                          .selection = has('s'),
                                          .match_case = has('c'),
                                          .whole_word = has('w'),
                                          .backwards = has('b')};
            fx.prompts.dialog_scripts.push_back(replace(c.find, c.by, choice));
            f.ide_command(1340);
            result[confirm] = fx.doc->bytes();
            said[confirm] = fx.last_message();
            const QTextCursor now = fx.doc->edit()->textCursor();
            selected[confirm] = {now.selectionStart(), now.selectionEnd()};
        }
        EXPECT_EQ(result[false], c.result);
        EXPECT_EQ(result[false], result[true]);
        // The messages carry the counts, so both ways must also agree on how many matches they
        // met.
        EXPECT_EQ(said[false], said[true]);
        // The last replacement is selected, as after the questions.
        EXPECT_EQ(selected[false], selected[true]);
    }
}

TEST(LomSearch, ProgressTakesTheStatusBarAndGivesItBack)
{
    SearchFixture fx("a\r\n");
    StatusParts* status = fx.frame->status();
    // Gives the bar a known text, which has to be back once the progress object is gone.
    status->app_status_text(0, "Ready");
    {
        // Creating it changes nothing yet; the text and the wait cursor come with show(). The
        // inner block ends its life, and that restores both.
        LomProgress progress(status);
        EXPECT_FALSE(progress.shown());
        progress.show("Replacing: 2048 of 97000");
        EXPECT_EQ(status->text(0), "Replacing: 2048 of 97000");
        // Fatal when missing, because the next line reads through the pointer.
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(status->text(0), "Ready");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(LomSearch, ReplaceInsideASelectionOfThreeLines)
{
    SearchFixture fx("ab\r\nab ab\r\nab\r\nab\r\n");
    LomFrame& f = *fx.frame;
    // The matches at 3, 6 and 9 lie inside, those at 0 and 12 outside. Each replacement is one
    // character longer, so the third match has moved to 11, the old end of the selection, by the
    // time it is reached: the end has to move along with the text.
    fx.caret(11, 2);  // from after the first line's "ab" to after the third line's
    fx.prompts.dialog_scripts.push_back([](QDialog& d) {
        EXPECT_TRUE(control<QRadioButton>(d, "4080")->isChecked());  // more than one line
        // Calls the finished script on this dialog at once. Wrap is on, and still the run must not
        // leave the selection.
        replace("ab", "xyz", {.wrap = true, .selection = true})(d);
    });
    f.ide_command(1340);
    EXPECT_EQ(fx.doc->bytes(), "ab\r\nxyz xyz\r\nxyz\r\nab\r\n");
    EXPECT_EQ(fx.last_message(), "replaced 3 of 3 occurences");
}

TEST(LomSearch, GotoLineAndTheCaretPosition)
{
    SearchFixture fx("one\r\ntwo\r\nthree\r\n");
    LomFrame& f = *fx.frame;
    EXPECT_EQ(f.status()->text(2), "1 / 1");
    // The last line break opens an empty fourth line, so 5 is the first number past the end.
    for (const char* bad : {"0", "5"}) {
        fx.prompts.dialog_scripts.push_back([bad](QDialog& d) {
            auto* edit = control<QLineEdit>(d, "2501");
            EXPECT_FALSE(control<QPushButton>(d, "2502")->isEnabled());
            QTest::keyClicks(edit, "x");  // digits only
            EXPECT_TRUE(edit->text().isEmpty());
            edit->setText(bad);
            control<QPushButton>(d, "2502")->click();
            // run_dialog sets the result to Rejected, which is 0, before the script; it would
            // differ here if the click had accepted the dialog.
            EXPECT_FALSE(d.result());  // the dialog stays
        });
        f.ide_command(1350);
        EXPECT_EQ(fx.last_message(), "Line does not exist.");
    }
    fx.prompts.dialog_scripts.push_back([](QDialog& d) {
        control<QLineEdit>(d, "2501")->setText("3");
        control<QPushButton>(d, "2502")->click();
    });
    f.ide_command(1350);
    // "one" and "two" take four positions each with their line breaks, so the third line starts at
    // 8.
    EXPECT_EQ(fx.doc->edit()->textCursor().position(), 8);
    EXPECT_EQ(f.status()->text(2), "1 / 3");
    // Column, then line; a selection that grows to the right shows its moving end, one that
    // grows to the left its start.
    fx.caret(5);
    EXPECT_EQ(f.status()->text(2), "2 / 2");
    // The anchor stays at 5 and the caret goes to 6. The second line starts at 4, so the column is
    // 6 - 4 + 1 = 3.
    QTest::keyClick(fx.doc->edit(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(f.status()->text(2), "3 / 2");
    QTest::keyClick(fx.doc->edit(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(f.status()->text(2), "4 / 2");
    fx.caret(12);
    EXPECT_EQ(f.status()->text(2), "5 / 3");
    QTest::keyClick(fx.doc->edit(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(f.status()->text(2), "4 / 3");
    QTest::keyClick(fx.doc->edit(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(f.status()->text(2), "3 / 3");
}

TEST(LomSearch, StatisticsOfTheDocumentsAsSaved)
{
    // Two lines, three words, five characters without blanks and breaks, and eight bytes with
    // them. The last line has no line break.
    SearchFixture fx("ab cd\r\ne");
    LomFrame& f = *fx.frame;
    f.ide_doc_open(fx.dir.write("s/b.lmc", "one two\r\n\xE4\r\n"));
    // Opening the second file made it the active one. The first four figures and the title belong
    // to the active document, so the first file is brought back.
    f.mdi()->setActiveSubWindow(fx.doc);
    std::map<std::string, QString> shown;
    // The script just reads the labels and presses nothing, so the dialog ends as rejected.
    // Capturing by reference works because it runs within ide_command below.
    fx.prompts.dialog_scripts.push_back([&](QDialog& d) {
        for (QLabel* l : d.findChildren<QLabel*>())
            shown[l->objectName().toStdString()] = l->text();
        shown["title"] = d.findChild<QWidget*>("6100")->property("title").toString();
    });
    f.ide_command(1155);
    EXPECT_EQ(shown["6110"], "2");
    EXPECT_EQ(shown["6120"], "3");
    EXPECT_EQ(shown["6130"], "5");
    EXPECT_EQ(shown["6140"], "8");
    EXPECT_EQ(shown["6150"], "2");   // files
    EXPECT_EQ(shown["6160"], "5");   // 2 + 3 lines
    EXPECT_EQ(shown["6170"], "6");   // 3 + 3 words
    EXPECT_EQ(shown["6180"], "12");  // 5 + 7 characters
    EXPECT_EQ(shown["6190"], "20");  // 8 + 12 bytes
    // The title is the path cut to the same limit of 50, so the check holds however long the
    // temporary folder's name is.
    EXPECT_EQ(shown["title"].toStdString(), app_shorten_path(fx.dir / "s/a.lmc", 50));
}
