/*
 * Lets the user choose a system font and ranges of its characters, with a live sample of the
 * result. The dialog owns the import state and the overview model, and the grid window holds both
 * by reference, so a click in the grid edits the dialog's own choice. The grid reports back
 * through ranges_changed, which refreshes the range text and the sample. A new face, style or mode
 * goes through rebuild_overview, which refills the grid before those two. The sample is rendered
 * from a copy of the state, and accept passes the state itself to font_import_accept before the
 * dialog closes.
 */
#include "common/qt/font_import_dialog.h"
#include "common/qt/tool_window.h"

#include "common/font_import.h"

#include "imaging/fonts/font_codes.h"
#include "imaging/fonts/font_ranges.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>
#include <QVBoxLayout>

namespace {

constexpr int GRID_W = FONT_OVERVIEW_COLUMNS * FONT_OVERVIEW_CELL_W;  // 336: 335 and the frame
constexpr int GRID_H = FONT_OVERVIEW_ROWS * FONT_OVERVIEW_CELL_H;
constexpr int OVERVIEW_FONT_HEIGHT = 20;
}  // namespace

QImage font_glyph_image(const DibImage& d)
{
    QImage img(d.width(), d.height(), QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int y = 0; y < d.height(); ++y) {
        const uint8_t* row = d.row(y);
        // The bits of a row run from the highest bit of each byte to the lowest: x = 10 tests 0x20
        // in row[1].
        for (int x = 0; x < d.width(); ++x)
            if (row[x / 8] & (0x80 >> (x % 8)))
                img.setPixel(x, y, qRgb(0, 0, 0));
    }
    return img;
}

// Both references are the owner's state, edited in place by the mouse handlers; rebuild must have
// run before the grid has a list to show.
FontOverviewWindow::FontOverviewWindow(QWidget* owner, WinFontImport& import,
                                       FontOverview& overview)
    : QWidget(owner, Qt::Tool), import_(import), overview_(overview)
{
    setWindowTitle("Characters");
    // Without tracking, moves arrive only while a button is held, and the hovered cell would not
    // follow the pointer.
    setMouseTracking(true);
    // Qt then leaves the background unpainted, so paintEvent has to fill every grid cell, those
    // beyond the list included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    scroll_ = new QScrollBar(Qt::Vertical, this);
    scroll_->setObjectName("scroll");
    setFixedSize(GRID_W + scroll_->sizeHint().width(), GRID_H);
    scroll_->setGeometry(GRID_W, 0, scroll_->sizeHint().width(), GRID_H);
    // The scroll bar leads and the model follows: the wheel too only sets the bar's value and
    // reaches overview_.position through here.
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int v) {
        font_overview_scroll(overview_, v);
        update();
    });
}

void FontOverviewWindow::rebuild()
{
    std::vector<uint16_t> codes;
    // The face the import renders: its family draws the grid, its file gives the code points.
    WinFontFace found;
    // When no installed face is found, the name is kept as the family and the code points can come
    // only from the import's own font file, if it has one.
    const bool known = winfont_face(import_.face, import_.bold != 0, found);
    family_ = QString::fromStdString(known ? found.family : import_.face);
    if (!import_.font_file.empty())
        found.file = import_.font_file;
    // The cached pictures belong to the previous face, style and character set, and their keys
    // would match the new characters.
    shown_.clear();
    text_ = std::make_unique<LabelFont>();
    bool opened = false;
    // A negative character set means Unicode mode. Only this mode collects code points; otherwise
    // codes stays empty and font_overview_build lists the single bytes.
    if (import_.charset < 0) {
        if (!found.file.empty())
            codes = font_unicode_codes(found.file);
        opened = text_->open(import_.face, OVERVIEW_FONT_HEIGHT, import_.font_file);
    } else {
        // The bytes of the character set, in the chosen style, at the size whose cell is the
        // overview's height in that style.
        LabelFont sized;
        opened =
            sized.open(import_.face, OVERVIEW_FONT_HEIGHT, import_.font_file, import_.bold != 0) &&
            text_->open(LabelFontSpec{.face = import_.face,
                                      .font_file = import_.font_file,
                                      .em_pixels = sized.em_pixels(),
                                      .weight = import_.bold ? 700 : 400,
                                      .charset = import_.charset});
    }
    // With no font open, glyph finds no picture and the cells are drawn empty, but the codes can
    // still be chosen.
    if (!opened)
        text_.reset();
    // This sets the page, scroll limits and position that the scroll bar takes over below, so it
    // has to come first.
    font_overview_build(overview_, import_, codes);
    const bool scrolls = overview_.page < overview_.scroll_max;
    // setRange may clamp the bar's old value and announce it, and the handler would write that
    // value over overview_.position before setValue reads it.
    QSignalBlocker block(scroll_);
    scroll_->setEnabled(scrolls);
    // The last position still fills the page: a scroll_max of 20 with a page of 14 gives 7, and a
    // list that fits gives 1, the same as the minimum.
    scroll_->setRange(overview_.scroll_min,
                      std::max(overview_.scroll_min, overview_.scroll_max - overview_.page + 1));
    scroll_->setPageStep(FONT_OVERVIEW_COLUMNS);
    scroll_->setValue(overview_.position);
    update();
}

// The bounds are tested before dividing because integer division rounds towards zero, so x = -5
// would land in column 0. The point (50, 60) lies in row 60 / 25 = 2 and column 50 / 21 = 2, which
// is index 2 * 16 + 2 = 34.
int FontOverviewWindow::grid_index(const QPoint& p)
{
    if (p.x() < 0 || p.y() < 0 || p.x() >= GRID_W || p.y() >= GRID_H)
        return -1;
    return p.y() / FONT_OVERVIEW_CELL_H * FONT_OVERVIEW_COLUMNS + p.x() / FONT_OVERVIEW_CELL_W;
}

void FontOverviewWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // White paper darkened by the black ink: the cell's own colour shows through.
    auto ink = [&](const QImage& img, int x, int y) {
        p.setCompositionMode(QPainter::CompositionMode_Darken);
        p.drawImage(x, y, img);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    };
    for (int i = 0; i < FONT_OVERVIEW_COLUMNS * FONT_OVERVIEW_ROWS; ++i) {
        const QRect cell(i % FONT_OVERVIEW_COLUMNS * FONT_OVERVIEW_CELL_W,
                         i / FONT_OVERVIEW_COLUMNS * FONT_OVERVIEW_CELL_H, FONT_OVERVIEW_CELL_W,
                         FONT_OVERVIEW_CELL_H);
        // Cells beyond the list give -1. They get code 0 as a filler, so the range loop also tests
        // pos; otherwise a range starting at 0 would colour them as chosen.
        const int pos = font_overview_position(overview_, i);
        const unsigned code = pos < 0 ? 0 : overview_.codes[size_t(pos)];
        bool chosen = false;
        for (int r = 0; pos >= 0 && r < import_.range_count; ++r)
            chosen |= code >= import_.ranges[size_t(r)].first_code &&
                      code <= import_.ranges[size_t(r)].last_code;
        // The whole cell is painted black and its inside over it, which leaves a frame one pixel
        // wide around 19 x 23 pixels.
        p.fillRect(cell, Qt::black);
        p.fillRect(cell.adjusted(1, 1, -1, -1), chosen ? QColor(200, 200, 255) : Qt::white);
        // Control codes keep their cell and can be chosen, but no glyph is looked up for them.
        if (pos < 0 || code < 32)
            continue;
        FontOverviewSpot spot;
        if (const QImage* img = glyph(code, spot)) {
            // The clip keeps ink off the frame even when a picture reaches past the inside of its
            // cell.
            p.setClipRect(cell.adjusted(1, 1, -1, -1));
            ink(*img, cell.left() + spot.x, cell.top() + spot.y);
            p.setClipping(false);
        }
    }
    if (overview_.hover >= 0) {
        const int i = overview_.hover;
        // drawRect with a one-pixel pen covers one pixel more than the given size, so a width of
        // 18 from column 1 marks columns 1 to 19, just inside the frame.
        p.setPen(Qt::red);
        p.drawRect(i % FONT_OVERVIEW_COLUMNS * FONT_OVERVIEW_CELL_W + 1,
                   i / FONT_OVERVIEW_COLUMNS * FONT_OVERVIEW_CELL_H + 1, FONT_OVERVIEW_CELL_W - 3,
                   FONT_OVERVIEW_CELL_H - 3);
    }
}

// Looks the character up in shown_ and draws it on first use. The pointer stays valid while
// further characters are added, since an unordered_map does not move its elements, but rebuild
// clears the map and ends it.
const QImage* FontOverviewWindow::glyph(char32_t code, FontOverviewSpot& spot)
{
    auto it = shown_.find(code);
    if (it == shown_.end()) {
        ShownGlyph shown;
        LabelInk ink;
        // The ink is asked for within a room of 17 x 21 pixels, the cell less two pixels on each
        // side.
        if (text_ && text_->char_ink(code, ink, FONT_OVERVIEW_ROOM_W, FONT_OVERVIEW_ROOM_H) &&
            !ink.bits.empty()) {
            shown.image = font_glyph_image(ink.bits);
            shown.spot = font_overview_spot(ink.left, ink.top, ink.bits.width(), ink.bits.height(),
                                            ink.advance, text_->ascent());
        }
        // A character without ink is stored too, with a null image, so that later paints do not
        // ask the font for it again.
        it = shown_.emplace(code, std::move(shown)).first;
    }
    spot = it->second.spot;
    return it->second.image.isNull() ? nullptr : &it->second.image;
}

void FontOverviewWindow::set_hover(int index)
{
    // Leaving early spares a new title and a repaint when the hovered cell stays the same.
    if (index == overview_.hover)
        return;
    overview_.hover = index;
    setWindowTitle(QString::fromStdString(font_overview_title(overview_, import_)));
    update();
}

void FontOverviewWindow::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    // Only a plain or a Shift click selects; with other modifiers, such as Ctrl or Alt, the ranges
    // stay as they are.
    if (mods != Qt::NoModifier && mods != Qt::ShiftModifier)
        return;
    if (font_overview_click(overview_, import_, grid_index(e->position().toPoint()),
                            mods == Qt::ShiftModifier)) {
        if (ranges_changed)
            ranges_changed();
        update();
    }
}

void FontOverviewWindow::mouseMoveEvent(QMouseEvent* e)
{
    // A drag advances only when the pointer enters another cell. hover still holds the previous
    // cell here, so it must be updated after the drag; set_hover then also repaints the stretched
    // range.
    const int index = grid_index(e->position().toPoint());
    if (index == overview_.hover)
        return;
    if ((e->buttons() & Qt::LeftButton) && font_overview_drag(overview_, import_, index) &&
        ranges_changed)
        ranges_changed();
    set_hover(index);
}

void FontOverviewWindow::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // A drag stretches the last range, so the ranges are merged only when the button is released;
    // merging earlier could change which range is the last.
    font_ranges_merge(import_);
    if (ranges_changed)
        ranges_changed();
    update();
}

void FontOverviewWindow::leaveEvent(QEvent*)
{
    set_hover(-1);
}

// One notch of a common wheel is 120 units and moves the grid by one row; turning it away from the
// user gives a positive delta and lowers the position.
void FontOverviewWindow::wheelEvent(QWheelEvent* e)
{
    if (scroll_->isEnabled())
        scroll_->setValue(scroll_->value() - e->angleDelta().y() / 120);
}

FontImportDialog::FontImportDialog(QWidget* parent, const WinFontImport& start,
                                   const FontImportOptions& options)
    : QDialog(parent), import_(start)
{
    setObjectName("6800");
    setWindowTitle("Import WinFont");
    auto* grid = new QGridLayout(this);
    // The order matters beyond the layout: the boxes get their first values before
    // connect_choices, so filling them triggers no rebuild, and the overview window exists before
    // any slot or the final rebuild_overview uses it.
    build_font_boxes(grid);
    build_buttons(grid, options);
    build_effects(grid);
    build_mode(grid);
    build_sample(grid);
    build_overview(options);
    connect_choices();
    rebuild_overview();
}

// Top row: the face, style and size boxes under their labels.
void FontImportDialog::build_font_boxes(QGridLayout* grid)
{
    // The buddy makes the label's Alt key move the focus to its box.
    auto labelled = [&](const char* id, const char* text, QComboBox* box, int column) {
        auto* l = new QLabel(text, this);
        l->setObjectName(id);
        l->setBuddy(box);
        grid->addWidget(l, 0, column);
        grid->addWidget(box, 1, column);
    };
    face_ = new QComboBox(this);
    face_->setObjectName("1136");
    face_->setEditable(true);
    // A typed name must not join the list, because take_face tells listed faces from typed ones by
    // searching it.
    face_->setInsertPolicy(QComboBox::NoInsert);
    std::vector<std::string> families;
    for (const QString& f : QFontDatabase::families())
        if (QFontDatabase::isSmoothlyScalable(f))
            families.push_back(f.toStdString());
    for (const std::string& f : font_import_faces(families))
        face_->addItem(QString::fromStdString(f));
    // The box is editable, so a starting face missing from the list is still shown.
    face_->setCurrentText(QString::fromStdString(import_.face));
    labelled("1088", "&Font:", face_, 0);
    style_ = new QComboBox(this);
    style_->setObjectName("1137");
    style_->addItems({"Regular", "Bold"});
    style_->setCurrentIndex(import_.bold ? 1 : 0);
    labelled("1089", "Font St&yle:", style_, 1);
    size_ = new QComboBox(this);
    size_->setObjectName("1138");
    size_->setEditable(true);
    size_->setValidator(new QIntValidator(1, 255, size_));
    for (int s : FONT_IMPORT_SIZES)
        size_->addItem(QString::number(s));
    size_->setCurrentText(QString::number(import_.size));
    labelled("1090", "&Size:", size_, 2);
}

// Right column: OK, Cancel, Apply, Help and (the macro editor's) "use Font for Editbox".
void FontImportDialog::build_buttons(QGridLayout* grid, const FontImportOptions& options)
{
    auto* buttons = new QVBoxLayout;
    auto button = [&](const char* id, const char* text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(id);
        // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
        // take the Enter key from OK.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    QPushButton* ok = button("1", "OK");
    ok->setDefault(true);
    QPushButton* cancel = button("2", "Cancel");
    QPushButton* apply = button("1026", "&Apply");
    apply->setToolTip("Takes the face and the size typed into their boxes");
    QPushButton* help = button("1038", "&Help");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply, &QPushButton::clicked, this, [this] {
        take_face(true);
        take_size();
    });
    connect(help, &QPushButton::clicked, this, [this] { show_help(); });
    // Without this option editbox_ stays null, which use_for_editbox checks.
    if (options.editbox_box) {
        editbox_ = new QCheckBox("use Font for", this);
        editbox_->setObjectName("6870");
        editbox_->setChecked(true);
        auto* editbox_label = new QLabel("Editbox", this);
        editbox_label->setObjectName("1205");
        editbox_label->setIndent(20);
        buttons->addWidget(editbox_);
        buttons->addWidget(editbox_label);
    }
    buttons->addStretch();
    grid->addLayout(buttons, 0, 3, 4, 1);
}

// The "Effects" group and the colour box: the sample's only (an imported font has neither).
void FontImportDialog::build_effects(QGridLayout* grid)
{
    auto* effects_column = new QVBoxLayout;
    auto* effects = new QGroupBox("Effects", this);
    effects->setObjectName("1072");
    effects->setToolTip("The sample only: an imported font has no effects");
    auto* effects_layout = new QVBoxLayout(effects);
    strikeout_ = new QCheckBox("Stri&keout", effects);
    strikeout_->setObjectName("1040");
    underline_ = new QCheckBox("&Underline", effects);
    underline_->setObjectName("1041");
    effects_layout->addWidget(strikeout_);
    effects_layout->addWidget(underline_);
    effects_column->addWidget(effects);
    auto* colour_label = new QLabel("&Color:", this);
    colour_label->setObjectName("1091");
    colour_ = new QComboBox(this);
    colour_->setObjectName("1139");
    colour_->setToolTip("The sample only: an imported font is one colour");
    for (const FontImportColour& c : FONT_IMPORT_COLOURS) {
        QPixmap swatch(12, 12);
        swatch.fill(QColor::fromRgb(c.rgb));
        // The colour travels as the item's data, which render_sample reads back as the ink.
        colour_->addItem(QIcon(swatch), c.name, QVariant::fromValue(c.rgb));
    }
    colour_label->setBuddy(colour_);
    effects_column->addWidget(colour_label);
    effects_column->addWidget(colour_);
    effects_column->addStretch();
    grid->addLayout(effects_column, 2, 0);
}

// Unicode with its destination slot or ASCII with its character set, and the chosen ranges.
void FontImportDialog::build_mode(QGridLayout* grid)
{
    auto* mode = new QGridLayout;
    // The two radio buttons share the dialog as parent, so checking one clears the other.
    unicode_ = new QRadioButton("&Unicode", this);
    unicode_->setObjectName("6820");
    ascii_ = new QRadioButton("&ASCII", this);
    ascii_->setObjectName("6810");
    auto* dest_label = new QLabel("&destination", this);
    dest_label->setObjectName("1204");
    destination_ = new QLineEdit(this);
    destination_->setObjectName("6830");
    destination_->setValidator(new QIntValidator(0, 9999999, destination_));
    dest_label->setBuddy(destination_);
    script_ = new QComboBox(this);
    script_->setObjectName("1140");
    for (int32_t c : FONT_IMPORT_SCRIPTS)
        script_->addItem(QString::fromStdString(charset_name(c)), c);
    // A character set the list lacks (such as DEFAULT, PixelForge's first choice) is shown as
    // it is, so that the box names the set the import uses.
    if (import_.charset >= 0 && script_->findData(import_.charset) < 0)
        script_->addItem(QString::fromStdString(charset_name(import_.charset)), import_.charset);
    // In Unicode mode no entry matches and the box stays on its first one, which is the set that a
    // click on ASCII then takes.
    if (int k = script_->findData(import_.charset); k >= 0)
        script_->setCurrentIndex(k);
    mode->addWidget(dest_label, 0, 1);
    mode->addWidget(unicode_, 1, 0);
    mode->addWidget(destination_, 1, 1);
    mode->addWidget(ascii_, 2, 0);
    mode->addWidget(script_, 2, 1);
    selected_label_ = new QLabel("selected areas:", this);
    selected_label_->setObjectName("6860");
    ranges_ = new QLabel(this);
    ranges_->setObjectName("6850");
    ranges_->setWordWrap(true);
    mode->addWidget(selected_label_, 3, 0, 1, 2);
    mode->addWidget(ranges_, 4, 0, 1, 2);
    grid->addLayout(mode, 3, 0);
    unicode_->setChecked(import_.charset < 0);
    ascii_->setChecked(import_.charset >= 0);
    destination_->setText(QString::fromStdString(font_import_destination_text(import_)));
}

// The "Sample" group: the chosen glyphs as the import renders them.
void FontImportDialog::build_sample(QGridLayout* grid)
{
    auto* sample_box = new QGroupBox("Sample", this);
    sample_box->setObjectName("1073");
    auto* sample_layout = new QVBoxLayout(sample_box);
    sample_view_ = new QLabel(sample_box);
    sample_view_->setObjectName("1092");
    sample_view_->setAlignment(Qt::AlignCenter);
    // render_sample fits its picture to this minimum size and not to the label's current size, so
    // the zoom does not depend on how the layout has stretched the label.
    sample_view_->setMinimumSize(296, 112);
    sample_layout->addWidget(sample_view_);
    grid->addWidget(sample_box, 2, 1, 2, 2);
}

// The character overview beside the dialog, placed again once the window manager has framed
// both windows.
void FontImportDialog::build_overview(const FontImportOptions& options)
{
    frame_timer_ = new QTimer(this);
    frame_timer_->setInterval(100);
    connect(frame_timer_, &QTimer::timeout, this, [this] {
        const bool framed =
            frameGeometry() != geometry() && overview_->frameGeometry() != overview_->geometry();
        // The count ends the wait where the windows never get a frame, since framed would then
        // stay false; the overview is placed in either case.
        if (framed || --frame_waits_ <= 0) {
            frame_timer_->stop();
            place_overview();
            overview_->raise();
        }
    });
    overview_ = new FontOverviewWindow(this, import_, overview_model_);
    overview_->setObjectName(options.overview_name);
    // The grid has already changed import_ when it calls this, so only the views of it need
    // refreshing; rebuilding the overview here would also scroll the grid in the middle of a drag.
    overview_->ranges_changed = [this] {
        ranges_shown();
        render_sample();
    };
}

// Every box changes the choice, the overview and the sample.
void FontImportDialog::connect_choices()
{
    // This fires for every keystroke as well as for a pick from the list, so the untyped take_face
    // accepts listed names only.
    connect(face_, &QComboBox::currentTextChanged, this, [this] { take_face(); });
    face_typed_ = new QTimer(this);
    face_typed_->setSingleShot(true);
    face_typed_->setInterval(300);
    connect(face_typed_, &QTimer::timeout, this, [this] { take_face(true); });
    // Each edit restarts the 300 ms, so the timer runs out only after a pause. textEdited leaves
    // out changes made by the program.
    connect(face_->lineEdit(), &QLineEdit::textEdited, face_typed_, qOverload<>(&QTimer::start));
    // Return or a loss of focus takes the name without waiting for the pause.
    connect(face_->lineEdit(), &QLineEdit::editingFinished, this, [this] { take_face(true); });
    connect(style_, &QComboBox::currentIndexChanged, this, [this](int k) {
        import_.bold = k == 1;
        rebuild_overview();
    });
    connect(size_, &QComboBox::currentTextChanged, this, [this] { take_size(); });
    // The destination affects only the slot computed for the sample, so the grid need not be
    // rebuilt.
    connect(destination_, &QLineEdit::textChanged, this, [this] { render_sample(); });
    for (QCheckBox* b : {strikeout_, underline_})
        connect(b, &QCheckBox::toggled, this, [this] { render_sample(); });
    connect(colour_, &QComboBox::currentIndexChanged, this, [this] { render_sample(); });
    // Choosing a character set also switches the mode to ASCII, even when the entry picked is
    // already the current one, because activated reports every choice by the user.
    auto to_ascii = [this] {
        import_.charset = script_->currentData().toInt();
        ascii_->setChecked(true);
        rebuild_overview();
    };
    connect(script_, &QComboBox::activated, this, to_ascii);
    // clicked answers the user only; with toggled, the setChecked in to_ascii would run the
    // rebuild a second time when leaving Unicode mode.
    connect(ascii_, &QRadioButton::clicked, this, to_ascii);
    connect(unicode_, &QRadioButton::clicked, this, [this] {
        import_.charset = -1;
        rebuild_overview();
    });
}

FontImportDialog::~FontImportDialog()
{
    // The face box loses the focus while the dialog goes: nothing may reach this part of it.
    disconnect(face_->lineEdit(), nullptr, this, nullptr);
}

bool FontImportDialog::use_for_editbox() const
{
    return editbox_ && editbox_->isChecked();
}

void FontImportDialog::take_face(bool typed)
{
    // While a name is typed, it is taken when the typing pauses: a face that is not
    // installed shows the substitute the import will render, as OK takes the name as typed.
    const QString text = face_->currentText().trimmed();
    // Empty text and the current face change nothing, so the several signals that can report one
    // name lead to a single rebuild. A half-typed name that is not in the list waits for a call
    // with typed set.
    if (text.isEmpty() || text.toStdString() == import_.face ||
        (!typed && face_->findText(text, Qt::MatchExactly) < 0))
        return;
    face_typed_->stop();
    import_.face = text.toStdString();
    rebuild_overview();
}

void FontImportDialog::take_size()
{
    // An empty box or one without a number gives 0, which the range check rejects, so the last
    // valid size stays in force. The grid draws at a fixed height, so only the sample follows the
    // size.
    const int s = size_->currentText().toInt();
    if (s < 1 || s > 255 || s == import_.size)
        return;
    import_.size = s;
    render_sample();
}

// The grid goes first because font_overview_build merges the ranges, and the text and the sample
// should show them merged.
void FontImportDialog::rebuild_overview()
{
    overview_->rebuild();
    ranges_shown();
    render_sample();
}

void FontImportDialog::ranges_shown()
{
    std::string text;
    const int selected = font_ranges_text(import_, text);
    selected_label_->setText(QString("%1 selected characters:").arg(selected));
    ranges_->setText(QString::fromStdString(text));
}

// The sample shows the chosen glyphs, rendered as the import renders them (their common
// height depends on every chosen character), as many as fit into the box.
void FontImportDialog::render_sample()
{
    // Work on a copy: merging import_ itself could disturb a drag in progress, and replacing its
    // negative character set would end Unicode mode.
    WinFontImport imp = import_;
    font_ranges_merge(imp);
    if (imp.charset < 0)
        imp.charset = font_unicode_charset(imp, destination_->text().toStdString());
    ImageList list;
    // Cleared before rendering, so that the early returns below leave an empty sample and a height
    // of 0.
    sample_height_ = 0;
    sample_ = QImage();
    const ImgStatus rendered = winfont_render(imp, list);
    if (rendered.error == ImgError::BAD_CODE) {
        // The excess is counted from 255: a code_over of 300 reads "too many characters (45)".
        sample_view_->setText(QString("too many characters (%1)").arg(imp.code_over - 255));
        return;
    }
    const std::vector<int> shown =
        rendered ? font_import_sample_slots(list, sample_view_->minimumWidth())
                 : std::vector<int>();
    // Covers both a failed rendering and one that yields no glyph to show.
    if (shown.empty()) {
        imglist_free(list);
        sample_view_->setText("no characters");
        return;
    }
    // The glyphs stand side by side from the left, aligned at the top: widths of 8, 10 and 12 make
    // a picture 30 pixels wide, as high as the highest glyph.
    int width = 0;
    for (int s : shown) {
        width += list.images[size_t(s)].width();
        sample_height_ = std::max(sample_height_, list.images[size_t(s)].height());
    }
    const QColor ink = QColor::fromRgb(colour_->currentData().toUInt());
    sample_ = QImage(width, sample_height_, QImage::Format_RGB32);
    // White ink would vanish on white paper, so it gets light grey.
    sample_.fill(ink == Qt::white ? QColor(Qt::lightGray) : QColor(Qt::white));
    int x = 0;
    for (int s : shown) {
        const DibImage& g = list.images[size_t(s)];
        for (int y = 0; y < g.height(); ++y) {
            const uint8_t* row = g.row(y);
            for (int gx = 0; gx < g.width(); ++gx)
                if (row[gx / 8] & (0x80 >> (gx % 8)))
                    sample_.setPixel(x + gx, y, ink.rgb());
        }
        x += g.width();
    }
    QPainter p(&sample_);
    // The effects as the font dialog's sample draws them: one-pixel lines across the text.
    const int line = std::max(1, sample_height_ / 16);
    if (underline_->isChecked())
        p.fillRect(0, sample_height_ - line, width, line, ink);
    if (strikeout_->isChecked())
        p.fillRect(0, sample_height_ / 2, width, line, ink);
    // Painting has to end before sample_ is read for scaling.
    p.end();
    imglist_free(list);
    // Shown at the largest whole zoom that fits the box.
    const int zoom = std::max(1, std::min(sample_view_->minimumWidth() / std::max(1, width),
                                          sample_view_->minimumHeight() / sample_height_));
    sample_view_->setPixmap(
        QPixmap::fromImage(sample_.scaled(width * zoom, sample_height_ * zoom)));
}

void FontImportDialog::accept()
{
    // The texts are read from the boxes again because a name typed just before OK may still be
    // waiting for its pause.
    font_import_accept(import_, unicode_->isChecked(), destination_->text().toStdString(),
                       face_->currentText().toStdString());
    QDialog::accept();
}

void FontImportDialog::show_help()
{
    QMessageBox box(QMessageBox::Information, windowTitle(), FONT_IMPORT_HELP, QMessageBox::Ok,
                    this);
    box.exec();
}

// Beside the dialog on the screen (font_import_place), the dialog moved left where the
// screen needs it.
void FontImportDialog::place_overview()
{
    // Moving the dialog below can raise a moveEvent, which calls this method again; the flag stops
    // that inner call.
    if (placing_)
        return;
    placing_ = true;
    auto rect = [](const QRect& r) { return FontImportRect{r.x(), r.y(), r.width(), r.height()}; };
    const QRect frame = frameGeometry();
    FontImportRect dialog = rect(frame), over = rect(overview_->frameGeometry());
    const QScreen* screen = this->screen();
    // Both rectangles are adjusted in place. Without a screen, an area of 1 << 20 pixels each way
    // stands in.
    font_import_place(dialog, over,
                      screen ? rect(screen->availableGeometry())
                             : FontImportRect{0, 0, 1 << 20, 1 << 20});
    // Only the horizontal difference is applied: a frame at x = 500 that should be at 420 moves
    // the dialog by -80 and keeps its height on the screen.
    if (dialog.x != frame.x())
        move(pos() + QPoint(dialog.x - frame.x(), 0));
    // move() places the window's frame; the overview's frame is wider than its client area.
    overview_->move(QPoint(over.x, over.y));
    placing_ = false;
}

void FontImportDialog::showEvent(QShowEvent* event)
{
    // The native window handle exists by the time the dialog is shown, which the filter below
    // needs. Qt keeps a filter object once per watched object, so showing the dialog again does
    // not double it.
    QDialog::showEvent(event);
    // A click into the dialog (whose window manager then raises the dialog) brings the
    // overview along.
    if (windowHandle())
        windowHandle()->installEventFilter(this);
    // Once the dialog is on the screen, so that it keeps the overview in front of it; again
    // once the window manager has framed both windows (looked for every 100 ms, up to 10 s on
    // a busy machine): beside the dialog, frame to frame.
    tool_window_show(overview_, [this] {
        place_overview();
        QTimer::singleShot(0, this, [this] { place_overview(); });  // with its frame
    });
    // Set anew at each showing, since the previous wait may have used the count up.
    frame_waits_ = 100;
    frame_timer_->start();
}

bool FontImportDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The window manager raises a modal dialog above the windows that belong to it: a press
    // anywhere in the dialog puts the overview back in front.
    if (watched == windowHandle() && event->type() == QEvent::MouseButtonPress &&
        overview_->isVisible())
        overview_->raise();
    // The press is only observed and goes on to the dialog as usual.
    return QDialog::eventFilter(watched, event);
}

void FontImportDialog::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // The overview is a window of its own, so it is hidden here along with the dialog.
    overview_->hide();
}

void FontImportDialog::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // Keeps the overview beside the dialog as it is dragged; before the overview is shown there is
    // nothing to place.
    if (overview_->isVisible())
        place_overview();
}

// Activation changes are reported on gaining and on losing it, so isActiveWindow picks out the
// gain.
void FontImportDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The dialog brought to the front brings its overview along.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && overview_->isVisible())
        overview_->raise();
}
