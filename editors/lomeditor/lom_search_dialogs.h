// The dialogs of the Search menu and the file statistics: Search (3000), Replace (4000),
// Goto Line (2500) and File statistics (6000). Controls carry their ids as object names.
// The dialogs only collect the user's choice; the frame searches.
#pragma once

#include "lomeditor/core/search_state.h"

#include <QDialog>
#include <functional>

class EditorPrompts;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The Search and Replace dialogs stand where the last one was moved to (whole on the screen
// at their own size) and share the boxes of the search options.
class SearchDialogBase : public QDialog {
public:
    // Called with the dialog's position whenever it moves.
    std::function<void(const QPoint&)> moved;
    // The options as the dialog leaves them.
    virtual FindOptions options() const = 0;

protected:
    // The ids and labels of the option boxes: match case, whole word, wrap, forwards,
    // backwards.
    struct OptionBoxes {
        int ids[5];
        const char* labels[5];
    };
    SearchDialogBase(QWidget* parent, const QPoint& at, const FindOptions& options,
                     const OptionBoxes& boxes);
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Fills an editable history box: its list from slots 1.., its text from slot 0.
    static void fill_history(QComboBox* box, const SearchHistory& h);
    // The box's text taken into its history; false (with the message shown, the dialog
    // staying open) when it is empty.
    bool take(QComboBox* box, SearchHistory& h, EditorPrompts& prompts);
    // The options with the boxes' states.
    FindOptions read_boxes() const;

    FindOptions options_;
    QPoint at_;  // where it was last, placed once its boxes have given it its size
    bool placed_ = false;
    QCheckBox *match_case_, *whole_word_, *wrap_;
    QRadioButton *forwards_, *backwards_;
};

class FindDialog : public SearchDialogBase {
public:
    // selected: the document's selected text when it may become the search text, else empty.
    FindDialog(QWidget* parent, EditorPrompts& prompts, SearchHistory& history,
               const FindOptions& options, const QString& selected, const QPoint& at);
    // Scope: the file.
    FindOptions options() const override;

private:
    EditorPrompts& prompts_;
    SearchHistory& history_;
    QComboBox* find_;
    QPushButton* search_;
};

class ReplaceDialog : public SearchDialogBase {
public:
    // multi_line: the selection spans more than one line; has_selection: it is not empty.
    ReplaceDialog(QWidget* parent, EditorPrompts& prompts, SearchHistory& find_history,
                  SearchHistory& replace_history, const FindOptions& options,
                  const QString& selected, bool multi_line, bool has_selection, const QPoint& at);
    FindOptions options() const override;

private:
    EditorPrompts& prompts_;
    SearchHistory &find_history_, &replace_history_;
    QComboBox *find_, *replace_;
    QPushButton* replace_button_;
    QCheckBox* confirm_;
    QRadioButton *selection_, *file_;
};

class GotoDialog : public QDialog {
public:
    // lines: the number of lines of the document.
    GotoDialog(QWidget* parent, EditorPrompts& prompts, int lines);
    int line() const { return line_; }  // 1-based, after OK

private:
    EditorPrompts& prompts_;
    int lines_;
    int line_ = 0;
    QLineEdit* edit_;
    QPushButton* go_;
};

// The counts of the first document and of all documents.
struct StatisticsView {
    QString title;  // the first document's title, shortened
    TextCounts first, all;
    int files = 0;
};

class StatisticsDialog : public QDialog {
public:
    StatisticsDialog(QWidget* parent, const StatisticsView& view);
};
