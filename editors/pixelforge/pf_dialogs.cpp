// The bitmap editor's dialogs.
#include "pf_dialogs.h"

#include "pf_icons.h"

#include "pixelforge/core/bme_files.h"
#include "pixelforge/core/bme_settings.h"
#include "common/qt/font_import_dialog.h"
#include "imaging/fonts/winfont.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include <functional>

namespace {

// A number field that takes at most six typed digits and no sign. The largest entry, 999999, fits
// an int32_t, so number() needs no overflow check. The validator belongs to the edit and is
// deleted with it.
QLineEdit* digits_edit(QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,6}"), e));
    return e;
}

// An edit's number; an empty field is 0.
int32_t number(const QLineEdit* e)
{
    return e->text().isEmpty() ? 0 : e->text().toInt();
}

// Two labelled number edits, width above height; each change runs changed.
QGridLayout* size_edits(QWidget* parent, const char* width_label, const char* height_label,
                        QLineEdit*& width, QLineEdit*& height, const char* width_id,
                        const char* height_id, const std::function<void()>& changed)
{
    // Both edits are stored through the reference parameters before any signal is connected, so
    // changed can read the caller's members.
    auto* grid = new QGridLayout;
    width = digits_edit(parent);
    height = digits_edit(parent);
    width->setObjectName(width_id);
    height->setObjectName(height_id);
    int row = 0;
    for (auto [text, edit] : {std::pair{width_label, width}, {height_label, height}}) {
        auto* label = new QLabel(text, parent);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row++, 1);
        // textChanged also fires when the program sets the text, so changed runs for a side that
        // was filled in as well as for typing.
        QObject::connect(edit, &QLineEdit::textChanged, parent, changed);
    }
    return grid;
}

// Adds the button row and returns Ok, so that a dialog with input rules can keep the pointer and
// disable the button. accept and reject end exec(), which is how the callers tell the two apart.
QPushButton* ok_cancel(QDialog* d, QBoxLayout* into, const char* ok_text, const char* cancel_text)
{
    auto* ok = new QPushButton(ok_text, d);
    auto* cancel = new QPushButton(cancel_text, d);
    ok->setObjectName("ok");
    cancel->setObjectName("cancel");
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    into->addLayout(row);
    return ok;
}

// Keeps the order of filters, so the 1-based entry n is list[n - 1] in the dialogs below.
QStringList qt_filters(const std::vector<FileFilter>& filters)
{
    QStringList out;
    for (const FileFilter& f : filters)
        out << pf_filter_text(f);
    return out;
}

// Builds each dialog on the stack, runs it modally and copies the values out afterwards. In-out
// arguments are written only after the dialog was accepted, so a cancel leaves the caller's values
// as they were.
class RealDialogs : public PfDialogs {
public:
    void message(QWidget* owner, const std::string& caption, const std::string& text) override
    {
        // The caption picks the icon: exactly "Error" gives the critical one, any other text the
        // information one.
        const auto icon = caption == "Error" ? QMessageBox::Critical : QMessageBox::Information;
        QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text),
                        QMessageBox::Ok, owner);
        box.exec();
    }
    bool ask_yes_no(QWidget* owner, const std::string& caption, const std::string& text) override
    {
        // Only the Yes button gives true; dismissing the box counts as no.
        return QMessageBox::question(owner, QString::fromStdString(caption),
                                     QString::fromStdString(text),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
    std::vector<std::string> open_files(QWidget* owner, const std::string& title,
                                        const std::vector<FileFilter>& filters, int& entry,
                                        const std::string& dir) override
    {
        QFileDialog d(owner, QString::fromStdString(title), QString::fromStdString(dir));
        d.setFileMode(QFileDialog::ExistingFiles);
        d.setOption(QFileDialog::HideNameFilterDetails);
        const QStringList list = qt_filters(filters);
        d.setNameFilters(list);
        // entry is 1-based: 2 selects list[1]. A value of 0 or beyond the list leaves the dialog's
        // own choice.
        if (entry >= 1 && entry <= list.size())
            d.selectNameFilter(list[entry - 1]);
        if (d.exec() != QDialog::Accepted)
            return {};
        // 0 means the reported filter was not recognised, and entry then keeps its old value.
        if (const int chosen = pf_filter_entry(filters, d.selectedNameFilter()))
            entry = chosen;
        return pf_dialog_files(d);
    }
    std::string save_file(QWidget* owner, const std::string& title,
                          const std::vector<FileFilter>& filters, int& entry,
                          const std::string& dir, const std::string& default_suffix,
                          const std::string& name) override
    {
        QFileDialog d(owner, QString::fromStdString(title), QString::fromStdString(dir));
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setOption(QFileDialog::HideNameFilterDetails);
        // Qt appends this suffix to a typed name that has none.
        d.setDefaultSuffix(QString::fromStdString(default_suffix));
        const QStringList list = qt_filters(filters);
        d.setNameFilters(list);
        if (entry >= 1 && entry <= list.size())
            d.selectNameFilter(list[entry - 1]);
        if (!name.empty())
            d.selectFile(QString::fromStdString(name));
        // Cancelling is reported as an empty path, and entry stays unchanged.
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
            return {};
        if (const int chosen = pf_filter_entry(filters, d.selectedNameFilter()))
            entry = chosen;
        return d.selectedFiles().front().toStdString();
    }
    bool new_bitmap(QWidget* owner, const PixelForgeSettings& s, int32_t& width, int32_t& height,
                    int32_t& bpp) override
    {
        PfNewDialog d(owner, s, bpp);
        if (d.exec() != QDialog::Accepted)
            return false;
        width = number(d.width_edit());
        height = number(d.height_edit());
        // 0 means no depth button is checked. A depth without a button, such as 32, therefore
        // comes back as it went in unless the user picks another.
        if (d.chosen_bpp())
            bpp = d.chosen_bpp();
        return true;
    }
    bool resize_bitmap(QWidget* owner, const PixelForgeSettings& s, ResizeValues& v,
                       int32_t picture_w, int32_t picture_h) override
    {
        PfResizeDialog d(owner, s, v.proportional, picture_w, picture_h);
        if (d.exec() != QDialog::Accepted)
            return false;
        // The dialog checks sizes by enabling Ok, so the numbers are taken here without a second
        // check.
        v.width = number(d.width_edit());
        v.height = number(d.height_edit());
        v.proportional = d.proportional()->isChecked();
        return true;
    }
    bool place_text(QWidget* owner, PlaceTextFont& font) override
    {
        PfPlaceTextDialog d(owner, font);
        if (d.exec() != QDialog::Accepted)
            return false;
        d.take(font);
        return true;
    }
    bool import_font(QWidget* owner, WinFontImport& import) override
    {
        FontImportDialog d(owner, import, {.overview_name = "PixelForgeFontOverview"});
        if (d.exec() != QDialog::Accepted)
            return false;
        import = d.choice();
        return true;
    }
    void about(QWidget* owner) override { pf_about_dialog(owner); }
};

}  // namespace

// Looks up the name box inside Qt's own file dialog by its object name. If there is no such child,
// or it holds fewer than two names, the dialog's selection is used instead.
std::vector<std::string> pf_dialog_files(const QFileDialog& d)
{
    // The dialog hands back only the typed names its filter shows; every typed name counts.
    if (const auto* edit = d.findChild<QLineEdit*>("fileNameEdit")) {
        const std::vector<std::string> typed = bme_typed_names(edit->text().toStdString());
        if (typed.size() > 1) {
            // Typed names are resolved against the folder the dialog shows: a.bmp and b.bmp in
            // /pics become /pics/a.bmp and /pics/b.bmp. A name typed with an absolute path keeps
            // it.
            std::vector<std::string> out;
            for (const std::string& name : typed)
                out.push_back(
                    d.directory().absoluteFilePath(QString::fromStdString(name)).toStdString());
            return out;
        }
    }
    std::vector<std::string> out;
    for (const QString& f : d.selectedFiles())
        out.push_back(f.toStdString());
    return out;
}

// The text "Bitmap" with the patterns *.bmp and *.dib becomes "Bitmap (*.bmp *.dib)". The filter
// list and pf_filter_entry both use this function, so a filter reported whole compares equal to
// the one that was set.
QString pf_filter_text(const FileFilter& f)
{
    QStringList patterns;
    for (const std::string& p : f.patterns)
        patterns << QString::fromStdString(p);
    return QString::fromStdString(f.text) + " (" + patterns.join(' ') + ")";
}

int pf_filter_entry(const std::vector<FileFilter>& filters, const QString& chosen)
{
    // Whole filters are compared first, because two entries may share their text and differ only
    // in their patterns.
    for (size_t i = 0; i < filters.size(); ++i)
        if (chosen == pf_filter_text(filters[i]))
            return int(i) + 1;
    // With the patterns hidden only the text is left, perhaps with the space that stood before the
    // bracket, hence trimmed(). Entries with equal text resolve to the first of them.
    for (size_t i = 0; i < filters.size(); ++i)
        if (chosen.trimmed() == QString::fromStdString(filters[i].text))
            return int(i) + 1;
    return 0;
}

// One instance without state serves all callers. It is created at the first call and lives until
// the program ends, so callers must not delete it.
PfDialogs& pf_real_dialogs()
{
    static RealDialogs dialogs;
    return dialogs;
}

// Builds the size and depth groups, then preselects the depth passed in. The size fields start
// empty and count as 0 in the first update_ok. The settings are held by reference and must outlive
// the dialog.
PfNewDialog::PfNewDialog(QWidget* owner, const PixelForgeSettings& s, int32_t bpp)
    : QDialog(owner), settings_(s)
{
    setWindowTitle("New Bitmap");
    setObjectName("dialog2000");
    auto* top = new QVBoxLayout(this);
    auto* size = new QGroupBox("Size", this);
    // ok_ is not set yet when this callback is connected, so no text may be put into the fields
    // before ok_cancel has returned.
    size->setLayout(size_edits(size, "&width", "&height", width_, height_, "2011", "2021",
                               [this] { update_ok(); }));
    auto* colour = new QGroupBox("Color", this);
    auto* col = new QVBoxLayout(colour);
    // The group makes the buttons exclusive, and each button's id is its depth in bits, so the
    // checked id is directly the answer.
    depths_ = new QButtonGroup(this);
    const std::pair<int, const char*> buttons[] = {{1, "&Monochrome"},
                                                   {4, "&16-Color"},
                                                   {8, "&256-Color"},
                                                   {16, "H&i-Color"},
                                                   {24, "&True-Color"}};
    for (auto [depth, text] : buttons) {
        auto* b = new QRadioButton(text, colour);
        col->addWidget(b);
        depths_->addButton(b, depth);
    }
    auto* row = new QHBoxLayout;
    row->addWidget(size);
    row->addWidget(colour);
    top->addLayout(row);
    ok_ = ok_cancel(this, top, "&Ok", "&Cancel");
    check_depth(bpp);
    update_ok();
}

int32_t PfNewDialog::chosen_bpp() const
{
    // checkedId() is -1 while no button is checked; callers get 0 for that.
    return depths_->checkedId() > 0 ? depths_->checkedId() : 0;
}

void PfNewDialog::check_depth(int32_t bpp)
{
    // A depth that has no button leaves the selection as it is.
    if (QAbstractButton* b = depths_->button(bpp))
        b->setChecked(true);
}

void PfNewDialog::update_ok()
{
    // An emptied field enters the check as 0.
    ok_->setEnabled(bme_new_size_ok(settings_, number(width_), number(height_)));
}

// Every text change rechecks Ok, while only typing or ticking the box makes one side follow the
// other. The settings are held by reference and must outlive the dialog.
PfResizeDialog::PfResizeDialog(QWidget* owner, const PixelForgeSettings& s, bool proportional,
                               int32_t picture_w, int32_t picture_h)
    : QDialog(owner), settings_(s), picture_w_(picture_w), picture_h_(picture_h)
{
    setWindowTitle("Resize Bitmap");
    setObjectName("dialog2500");
    auto* top = new QVBoxLayout(this);
    top->addLayout(size_edits(this, "new &width", "new &height", width_, height_, "2510", "2520",
                              [this] { update_ok(); }));
    proportional_ = new QCheckBox("&proportional", this);
    proportional_->setChecked(proportional);
    top->addWidget(proportional_);
    ok_ = ok_cancel(this, top, "&Ok", "&Cancel");
    // Setting the text fires textChanged and so update_ok, which reads proportional_ and ok_. Both
    // must exist by now, so this block cannot move further up. Without a valid picture size the
    // fields stay empty.
    if (picture_w > 0 && picture_h > 0) {
        width_->setText(QString::number(picture_w));
        height_->setText(QString::number(picture_h));
        width_->selectAll();
    }
    // Only what the user types leads: the side filled in here does not answer back.
    connect(width_, &QLineEdit::textEdited, this, [this] { follow(true); });
    connect(height_, &QLineEdit::textEdited, this, [this] { follow(false); });
    // Ticking the box recomputes the height from the width; unticking leaves both numbers alone.
    // Ok is rechecked either way, because the size rule takes the flag into account even when no
    // text changed.
    connect(proportional_, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            follow(true);
        update_ok();
    });
    update_ok();
}

// Recomputes the side that was not typed from the one that was, using the proportions of the
// picture given to the constructor rather than the previous field values, so errors from rounding
// do not add up while typing.
void PfResizeDialog::follow(bool typed_width)
{
    if (!proportional_->isChecked())
        return;
    // A result of 0 or less empties the other field instead of showing a number. Either way, a
    // changed text runs update_ok through textChanged.
    const int32_t other = bme_resize_follow(number(typed_width ? width_ : height_), typed_width,
                                            picture_w_, picture_h_);
    (typed_width ? height_ : width_)->setText(other > 0 ? QString::number(other) : QString());
}

void PfResizeDialog::update_ok()
{
    ok_->setEnabled(
        bme_resize_ok(settings_, number(width_), number(height_), proportional_->isChecked()));
}

// Fills the controls from font, which is only read here; changes go back through take() once the
// dialog is accepted.
PfPlaceTextDialog::PfPlaceTextDialog(QWidget* owner, const PlaceTextFont& font) : QDialog(owner)
{
    setWindowTitle("Place Text");
    setObjectName("dialog8100");
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    face_ = new QFontComboBox(this);
    face_->setCurrentFont(QFont(QString::fromStdString(font.face)));
    bold_ = new QCheckBox("&Bold", this);
    bold_->setChecked(font.bold != 0);
    size_ = new QSpinBox(this);
    // The range must be set before the value: a spin box starts with 0 to 99 and would cut a size
    // of 120 to 99. A stored size below 1 is raised to 1.
    size_->setRange(1, 999);
    size_->setValue(font.size);
    auto* face_label = new QLabel("&Font:", this);
    face_label->setBuddy(face_);
    auto* size_label = new QLabel("&Size:", this);
    size_label->setBuddy(size_);
    grid->addWidget(face_label, 0, 0);
    grid->addWidget(face_, 0, 1);
    grid->addWidget(size_label, 1, 0);
    grid->addWidget(size_, 1, 1);
    grid->addWidget(bold_, 2, 1);
    top->addLayout(grid);
    auto* sample = new QLabel("qAaBbYyZz", this);
    sample->setObjectName("1092");
    top->addWidget(sample);
    auto* text_row = new QWidget(this);
    auto* tl = new QHBoxLayout(text_row);
    tl->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel("&Text:", text_row);
    // The stored text is read as Latin-1, one byte per character, which is also how take() writes
    // it back.
    text_ = new QLineEdit(QString::fromLatin1(font.text.c_str()), text_row);
    text_->setObjectName("8110");
    // The limit applies to the text already in the field too, so a longer stored text is cut to
    // 254 characters.
    text_->setMaxLength(254);
    label->setBuddy(text_);
    tl->addWidget(label);
    tl->addWidget(text_);
    top->addWidget(text_row);
    ok_cancel(this, top, "OK", "Cancel");
    auto update_sample = [this, sample] {
        QFont f = face_->currentFont();
        f.setBold(bold_->isChecked());
        // The cap keeps the sample from blowing up the dialog: size 72 is shown at 48 pixels,
        // while take() still returns 72.
        f.setPixelSize(std::min(size_->value(), 48));
        sample->setFont(f);
    };
    connect(face_, &QFontComboBox::currentFontChanged, this, update_sample);
    connect(bold_, &QCheckBox::toggled, this, update_sample);
    connect(size_, &QSpinBox::valueChanged, this, update_sample);
    // The controls got their values before the signals were connected, so the first sample has to
    // be drawn by hand.
    update_sample();
}

// Writes all four values without any check of its own; the spin box range and the length limit
// already bound size and text. Characters outside Latin-1 do not survive the conversion.
void PfPlaceTextDialog::take(PlaceTextFont& font) const
{
    font.face = face_->currentFont().family().toStdString();
    font.bold = bold_->isChecked() ? 1 : 0;
    font.size = size_->value();
    font.text = text_->text().toLatin1().toStdString();
}
