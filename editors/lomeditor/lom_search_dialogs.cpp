/*
 * Builds the search, replace, go-to-line and statistics dialogs and turns their controls into
 * values the caller reads back. The two search dialogs share a base that makes the option boxes,
 * reports the window's position and moves text between combo boxes and histories; each derived
 * constructor lays those boxes out itself. The histories are held by reference, so they must
 * outlive the dialog. Pressing Search or Replace stores the texts there and then accepts, while
 * options() reads the live controls and so needs the dialog still to exist.
 */
#include "lom_search_dialogs.h"

#include "lom_prompts.h"
#include "platform/qt/screen_place.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMoveEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

const char* NO_TEXT = "Please specify text to find.";

// The pointer comes back with its own type, so creating, naming and assigning a widget fit in one
// expression; id 3010 gives the object name "3010".
template <class W> W* named(W* w, int id)
{
    w->setObjectName(QString::number(id));
    return w;
}

QComboBox* history_box(int id)
{
    auto* box = named(new QComboBox, id);
    box->setEditable(true);
    // Enter must not add the typed text to the list: entries come from the history alone, which
    // take() updates.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->lineEdit()->setMaxLength(255);
    box->setMinimumWidth(200);
    return box;
}

// The widgets arrive without a parent; adding them to the layout of the group box makes the box
// their owner. Radio buttons exclude one another only under the same parent, so those of one
// choice must be passed in the same call.
QGroupBox* group(int id, const char* title, std::initializer_list<QWidget*> items)
{
    auto* g = named(new QGroupBox(title), id);
    auto* l = new QVBoxLayout(g);
    for (QWidget* w : items)
        l->addWidget(w);
    l->addStretch();
    return g;
}

// The push buttons beside the boxes: the default one on top.
QVBoxLayout* button_column(QPushButton* ok, QPushButton* cancel)
{
    ok->setDefault(true);
    auto* col = new QVBoxLayout;
    col->addWidget(ok);
    col->addWidget(cancel);
    col->addStretch();
    return col;
}

}  // namespace

// The boxes are created without a parent and get one when a derived constructor puts them into a
// group. The ids and labels are read by position, so both arrays must keep the same order.
SearchDialogBase::SearchDialogBase(QWidget* parent, const QPoint& at, const FindOptions& options,
                                   const OptionBoxes& b)
    : QDialog(parent), options_(options), at_(at)
{
    match_case_ = named(new QCheckBox(b.labels[0]), b.ids[0]);
    whole_word_ = named(new QCheckBox(b.labels[1]), b.ids[1]);
    wrap_ = named(new QCheckBox(b.labels[2]), b.ids[2]);
    forwards_ = named(new QRadioButton(b.labels[3]), b.ids[3]);
    backwards_ = named(new QRadioButton(b.labels[4]), b.ids[4]);
    match_case_->setChecked(options.match_case != 0);
    whole_word_->setChecked(options.whole_word != 0);
    wrap_->setChecked(options.wrap != 0);
    (options.direction == FIND_BACKWARD ? backwards_ : forwards_)->setChecked(true);
}

FindOptions SearchDialogBase::read_boxes() const
{
    // Starting from the options passed in keeps the fields that have no box here, such as confirm
    // in the Search dialog.
    FindOptions o = options_;
    o.match_case = match_case_->isChecked();
    o.whole_word = whole_word_->isChecked();
    o.wrap = wrap_->isChecked();
    o.direction = backwards_->isChecked() ? FIND_BACKWARD : FIND_FORWARD;
    return o;
}

void SearchDialogBase::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // Moves made before the dialog is visible are not the user's and are not reported; showEvent
    // reports the first position itself.
    if (moved && isVisible())
        moved(pos());
}

void SearchDialogBase::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show places the dialog. A later show of the same object leaves it where the
    // user moved it.
    if (!placed_) {
        placed_ = true;
        screen_place_corner(this, at_.x(), at_.y());
        if (moved)
            moved(pos());  // the place it took is the one kept
    }
}

void SearchDialogBase::fill_history(QComboBox* box, const SearchHistory& h)
{
    for (const std::string& s : ide_history_list(h))
        box->addItem(QString::fromLatin1(s.data(), qsizetype(s.size())));
    // Set after the items, because adding the first item to an empty combo box selects it and
    // would overwrite the text.
    box->setEditText(QString::fromLatin1(h[0].data(), qsizetype(h[0].size())));
}

bool SearchDialogBase::take(QComboBox* box, SearchHistory& h, EditorPrompts& prompts)
{
    // The view passed on points into this array, so it must stay alive during the call. Characters
    // outside Latin-1 become '?' here.
    QByteArray text = box->currentText().toLatin1();
    ide_history_take(h, std::string_view(text.constData(), size_t(text.size())));
    // The test is on slot 0 after the update, so what counts is the text the history now holds,
    // not what the box shows.
    if (!h[0].empty())
        return true;
    prompts.message(this, "Information", NO_TEXT, IdeIcon::INFORMATION);
    return false;
}

FindDialog::FindDialog(QWidget* parent, EditorPrompts& prompts, SearchHistory& history,
                       const FindOptions& options, const QString& selected, const QPoint& at)
    : SearchDialogBase(parent, at, options,
                       {{3040, 3041, 3042, 3043, 3044},
                        {"&Match case", "&Whole word", "Wra&p", "&Forwards", "&Backwards"}}),
      prompts_(prompts), history_(history)
{
    setObjectName("dialog3000");
    setWindowTitle("Search");
    find_ = history_box(3010);
    fill_history(find_, history);
    // Selected text takes precedence over the last search; the line edit cuts it to its 255
    // characters.
    if (!selected.isEmpty())
        find_->setEditText(selected);
    search_ = named(new QPushButton("&Search"), 3020);
    auto* cancel = named(new QPushButton("&Cancel"), 3030);

    auto* label = named(new QLabel("&Text to search"), 701);
    label->setBuddy(find_);
    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0, 1, 2);
    grid->addWidget(find_, 1, 0, 1, 2);
    grid->addWidget(group(706, "Options", {match_case_, whole_word_, wrap_}), 2, 0);
    grid->addWidget(group(704, "Direction", {backwards_, forwards_}), 2, 1);
    grid->addLayout(button_column(search_, cancel), 1, 2, 2, 1);

    // The history text was set before the connection exists, so the state is also worked out once
    // by hand below.
    auto enable = [this] { search_->setEnabled(!find_->currentText().isEmpty()); };
    connect(find_, &QComboBox::editTextChanged, this, enable);
    enable();
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(search_, &QPushButton::clicked, this, [this] {
        if (take(find_, history_, prompts_))
            accept();
    });
    find_->setFocus();
}

FindOptions FindDialog::options() const
{
    FindOptions o = read_boxes();
    // Overrides whatever scope came in, for instance a selection scope left by an earlier replace.
    o.scope = FIND_SCOPE_FILE;
    return o;
}

ReplaceDialog::ReplaceDialog(QWidget* parent, EditorPrompts& prompts, SearchHistory& find_history,
                             SearchHistory& replace_history, const FindOptions& options,
                             const QString& selected, bool multi_line, bool has_selection,
                             const QPoint& at)
    : SearchDialogBase(parent, at, options,
                       {{4060, 4061, 4062, 4070, 4071},
                        {"&Match Case", "&Whole Word", "Wra&p", "&Forwards", "&Backwards"}}),
      prompts_(prompts), find_history_(find_history), replace_history_(replace_history)
{
    setObjectName("dialog4000");
    setWindowTitle("Replace");
    find_ = history_box(4010);
    fill_history(find_, find_history);
    if (!selected.isEmpty())
        find_->setEditText(selected);
    replace_ = history_box(4020);
    fill_history(replace_, replace_history);
    replace_button_ = named(new QPushButton("&Replace"), 4040);
    auto* cancel = named(new QPushButton("&Cancel"), 4050);
    confirm_ = named(new QCheckBox("C&onfirm"), 4030);
    selection_ = named(new QRadioButton("&Selection"), 4080);
    file_ = named(new QRadioButton("&Active File"), 4081);
    confirm_->setChecked(options.confirm != 0);
    (multi_line ? selection_ : file_)->setChecked(true);
    // Selected text within one line starts on Active File but can still be switched to Selection.
    // With nothing selected the file is the only choice.
    selection_->setEnabled(has_selection);

    auto* find_label = named(new QLabel("&Text to search"), 801);
    find_label->setBuddy(find_);
    auto* replace_label = named(new QLabel("T&ext to replace"), 802);
    replace_label->setBuddy(replace_);
    auto* grid = new QGridLayout(this);
    grid->addWidget(find_label, 0, 0, 1, 2);
    grid->addWidget(find_, 1, 0, 1, 2);
    grid->addWidget(replace_label, 2, 0, 1, 2);
    grid->addWidget(replace_, 3, 0, 1, 2);
    grid->addLayout(button_column(replace_button_, cancel), 1, 2, 3, 1);
    grid->addWidget(group(806, "Options", {match_case_, whole_word_, wrap_}), 4, 0);
    grid->addWidget(group(804, "Direction", {backwards_, forwards_, confirm_}), 4, 1);
    // A group of its own keeps the scope choice independent of the direction buttons.
    grid->addWidget(group(808, "Apply to", {selection_, file_}), 4, 2);

    auto enable = [this] { replace_button_->setEnabled(!find_->currentText().isEmpty()); };
    connect(find_, &QComboBox::editTextChanged, this, enable);
    enable();
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(replace_button_, &QPushButton::clicked, this, [this] {
        // The replacement is stored before the search text is checked, and may be empty: only an
        // empty search text keeps the dialog open.
        QByteArray text = replace_->currentText().toLatin1();
        ide_history_take(replace_history_, std::string_view(text.constData(), size_t(text.size())));
        if (take(find_, find_history_, prompts_))
            accept();
    });
    find_->setFocus();
}

FindOptions ReplaceDialog::options() const
{
    FindOptions o = read_boxes();
    o.confirm = confirm_->isChecked();
    o.scope = file_->isChecked() ? FIND_SCOPE_FILE : FIND_SCOPE_SELECTION;
    return o;
}

GotoDialog::GotoDialog(QWidget* parent, EditorPrompts& prompts, int lines)
    : QDialog(parent), prompts_(prompts), lines_(lines)
{
    setObjectName("dialog2500");
    setWindowTitle("Goto Line");
    edit_ = named(new QLineEdit, 2501);
    // Nine digits at most give 999999999, which fits an int, so toInt cannot overflow. Zero digits
    // are allowed so that the field can be cleared.
    edit_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,9}"), edit_));
    go_ = named(new QPushButton("GO"), 2502);
    go_->setDefault(true);
    auto* cancel = named(new QPushButton("Cancel"), 2503);
    auto* all = new QVBoxLayout(this);
    all->addWidget(edit_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(go_);
    buttons->addWidget(cancel);
    all->addLayout(buttons);
    auto enable = [this] { go_->setEnabled(!edit_->text().isEmpty()); };
    connect(edit_, &QLineEdit::textChanged, this, enable);
    enable();
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(go_, &QPushButton::clicked, this, [this] {
        int n = edit_->text().toInt();
        // With 120 lines, 1 and 120 pass while 0 and 121 bring the message and leave the dialog
        // open for another try.
        if (n < 1 || n > lines_) {
            prompts_.message(this, "Information", "Line does not exist.", IdeIcon::INFORMATION);
            return;
        }
        // Set only on success, so line() stays 0 after a cancel.
        line_ = n;
        accept();
    });
    edit_->setFocus();
}

StatisticsDialog::StatisticsDialog(QWidget* parent, const StatisticsView& v) : QDialog(parent)
{
    setObjectName("dialog6000");
    setWindowTitle("File statistics");
    // Row r gets label id label_id + r and value id value_id + 10 * r: the third row of the first
    // box has 6003 and 6130. The ranges are full: a fifth row there would reach 6150, the first
    // value of the second box, and a sixth row in that one would reach 6200, the Close button.
    auto rows = [](QGroupBox* box, int label_id, int value_id,
                   std::initializer_list<std::pair<const char*, long long>> items) {
        auto* grid = new QGridLayout(box);
        int r = 0;
        for (auto [label, value] : items) {
            auto* l = named(new QLabel(label), label_id + r);
            l->setAlignment(Qt::AlignRight);
            auto* n = named(new QLabel(QString::number(value)), value_id + 10 * r);
            n->setAlignment(Qt::AlignRight);
            n->setMinimumWidth(70);
            grid->addWidget(l, r, 0);
            grid->addWidget(n, r, 1);
            ++r;
        }
        // The empty third column takes the spare width, so numbers stay next to their labels.
        grid->setColumnStretch(2, 1);
    };
    auto* first = named(new QGroupBox(v.title), 6100);
    rows(first, 6001, 6110,
         {{"Lines:", v.first.lines},
          {"Words:", v.first.words},
          {"Characters:", v.first.characters},
          {"Bytes:", v.first.bytes}});
    auto* all_files = named(new QGroupBox("All Files"), 6011);
    rows(all_files, 6012, 6150,
         {{"Files:", v.files},
          {"Lines:", v.all.lines},
          {"Words:", v.all.words},
          {"Characters:", v.all.characters},
          {"Bytes:", v.all.bytes}});
    auto* close = named(new QPushButton("&Close"), 6200);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* all = new QVBoxLayout(this);
    all->addWidget(first);
    all->addWidget(all_files);
    all->addWidget(close, 0, Qt::AlignHCenter);
    close->setFocus();
}
