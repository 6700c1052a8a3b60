/*
 * Runs the main window of an instrument designer: it builds the controls, shows the instrument's
 * settings in them and carries the user's changes back. A control's signal writes into
 * d_->model.settings, then ins_apply_changes brings the designer up to date and preview_changed
 * tells the preview window. refresh goes the other way, from settings to controls, and refreshing_
 * keeps its own updates from being taken as the user's. Controls are looked up by a name made from
 * their id, so build has to run before refresh. Loading, saving, file drops and messages from
 * other programs meet in load_file and save_to.
 */
#include "gauge_dialog.h"

#include "common/qt/tool_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QVBoxLayout>
#include <qdrawutil.h>

#include <filesystem>

#include "applink/pipe_msg.h"
#include "applink/pipe_text.h"
#include "gauge_controls.h"
#include "gauge_place.h"
#include "gauge_preview.h"
#include "gauge_save.h"
#include "gaugemaker/core/ins_geometry.h"
#include "platform/file_io.h"
#include "platform/path.h"
#include "proglink/qt/link_qt.h"
#include <cstdio>

namespace {

constexpr const char* PICTURE_FILTERS =
    "Bitmaps (BMP,JPG,TGA,PNG,GIF,G16) (*.BMP *.JPG *.TGA *.PNG *.GIF *.G16 *.BLH *.FXT);;"
    "Windows Bitmaps (*.BMP) (*.BMP);;Jpeg Picture (*.JPG) (*.JPG);;"
    "Targa Picture (*.TGA) (*.TGA);;Portable Network Graphics (*.PNG) (*.PNG);;"
    "GIF Picture (*.GIF) (*.GIF);;ZoltTFT Bitmap (*.G16) (*.G16)";
constexpr const char* INSTRUMENT_FILTER = "Instrument (*.I16)";
// Both name lists need the same length: add_lists picks one of them with ?:, which gives a range
// to loop over only for arrays of one type. refresh relies on four entries too, clamping indexes
// to 0 to 3.
constexpr const char* AA_NAMES[] = {"Off", "Low", "Middle", "High"};
constexpr const char* RESOLUTION_NAMES[] = {"MainScale", "SubScale", "High", "Highest"};
constexpr const char* VERSION_TEXT = "V1.1";

// The object name is the key by which control() finds a widget again: id 7140 becomes "c7140".
QString id_name(int id)
{
    return QString("c%1").arg(id);
}

// Red lies in the lowest byte, then green, then blue: 0x0000FF is pure red and 0xFF0000 pure blue.
// Bits above the lowest 24 are ignored.
QColor qcolour(ColorRef c)
{
    return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF));
}

ColorRef colourref(const QColor& c)
{
    return rgb_colorref(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()));
}

// A colour swatch: a button filled with its colour, sunken while pressed.
class SwatchButton : public QPushButton {
public:
    // Takes a function instead of a colour, so each paint reads the record's present value. A
    // change of colour then needs no more than update().
    SwatchButton(std::function<ColorRef()> colour, QWidget* parent)
        : QPushButton(parent), colour_(std::move(colour))
    {
        setFixedSize(36, 20);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QBrush fill(qcolour(colour_() & INS_COLOUR_BITS));
        qDrawShadePanel(&p, rect(), palette(), isDown(), 2, &fill);
    }

private:
    std::function<ColorRef()> colour_;
};

QString font_caption(const InstrumentFont& f)
{
    return QString::asprintf("%s %d", f.face.c_str(), int(f.size));
}

// Returns a reference into the record, so font_clicked changes the settings through it. An id
// other than GID_SCALE_FONT gives the static font.
InstrumentFont& font_field(InstrumentSettings& s, int id)
{
    return id == GID_SCALE_FONT ? s.scale_font : s.static_font;
}

std::string& text_field(InstrumentSettings& s, int id)
{
    return id == GID_SCALE_TEXT ? s.scale_text : s.static_text;
}

// The program's icon: a small gauge of our own drawing.
QIcon gauge_icon()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.setBrush(QColor(255, 255, 200));
    p.drawEllipse(QRectF(2, 2, 28, 28));
    p.setPen(QPen(QColor(0, 0, 255), 2));
    // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock: this arc starts
    // at 30 degrees and spans 120, ending at 150.
    p.drawArc(QRectF(6, 6, 20, 20), 30 * 16, 120 * 16);
    p.setPen(QPen(QColor(220, 0, 0), 2.5));
    p.drawLine(QPointF(16, 16), QPointF(8, 10));
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(16, 16), 2.5, 2.5);
    return QIcon(pm);
}

bool is_instrument_file(const std::string& path)
{
    return path_iequal(path_extension(path), ".I16");
}

}  // namespace

// The order matters: the designer is started before the controls are built and filled, and the
// link is opened after that, so that a message asking for a file finds a finished dialog.
GaugeDialog::GaugeDialog(GaugeOptions options)
    : options_(std::move(options)), d_(std::make_unique<InsDesigner>()),
      texts_(std::make_unique<PipeTextAssembler>(511))
{
    // The prompts are the caller's where given, and are then borrowed, so they must outlive the
    // dialog. Otherwise the dialog owns a set of its own.
    if (!options_.prompts)
        own_prompts_ = std::make_unique<GaugeDialogs>();
    prompts_ = options_.prompts ? options_.prompts : own_prompts_.get();
    setObjectName("InstrumentEditor");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(gauge_icon());

    InsDesigner& d = *d_;
    d.model.font_file = options_.font_file;
    // The settings lie in the program's folder, or in the user's settings folder where the
    // program's folder cannot be written.
    d.program_dir = options_.program_dir.empty() ? path_program_dir() + "/" : options_.program_dir;
    const SettingsPlace place = path_settings_file(INS_SETTINGS_FILE, d.program_dir);
    path_settings_say(place, "GaugeMaker");
    ini_load(ini_, place.path);
    d.folders = ins_folders_read(ini_, d.program_dir);
    const InsCommandLine cl = ins_parse_command_line(options_.args);
    // A relative name is tied to the present working directory: "a/../b.I16" started in /work
    // becomes /work/b.I16. An empty name is left alone, so that no file on the command line stays
    // no file.
    std::string file = cl.file;
    if (!file.empty())
        file = std::filesystem::absolute(file).lexically_normal().string();
    // The result is kept until the end of the constructor, where its notice is shown with the
    // dialog already built and filled.
    const InsOpenResult start = ins_designer_start(d, file);

    build();
    setAcceptDrops(true);
    adjustSize();
    // Where the caller asked, but whole on the screen that holds the most of it, so that the
    // buttons at the bottom can be reached; the frame follows once it is known.
    screen_place_corner(this, cl.x, cl.y);
    on_screen_ = screen_place_keep(this);
    refresh();
    open_preview();

    link_ = options_.link ? options_.link : link_global();
    if (link_) {
        // The handler captures this, so the endpoint must not outlive the dialog; the destructor
        // destroys it.
        endpoint_ = link_create(*link_, GAUGE_WINDOW_CLASS, ins_title(d),
                                [this](const LinkMessage& m) { return on_link(m); });
        if (endpoint_) {
            // Both helpers have the dialog as parent and are deleted by Qt with it, so the pump
            // needs no pointer of its own here.
            link_window_ = new LinkQtWindow(*link_, endpoint_, this);
            new LinkQtPump(*link_, this);
        }
    }
    // The filled dialog counts as a change: an instrument without a readable file is
    // modified from the start.
    command_done();
    if (const std::string notice = ins_open_notice(start); !notice.empty())
        prompts_->message(this, INS_TITLE, QString::fromStdString(notice));
}

GaugeDialog::~GaugeDialog()
{
    if (link_ && endpoint_)
        link_destroy(*link_, endpoint_);
}

QWidget* GaugeDialog::control(int id) const
{
    // findChild searches all levels, so a control is still found after a layout has moved it into
    // a group box. An unknown id gives null; refresh casts the result without a test, while
    // build_scale counts on the null.
    return findChild<QWidget*>(id_name(id));
}

// ---- Building --------------------------------------------------------------------------

void GaugeDialog::add_slider(const GaugeSlider& row)
{
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(id_name(row.id));
    // An angle slider moves in steps of five: a row from 0 to 360 gives positions 0 to 72. refresh
    // and slider_moved convert between position and value.
    const int div = row.kind == GaugeSliderKind::ANGLE ? 5 : 1;
    slider->setRange(row.min / div, row.max / div);
    // The division is between integers, so a step of 1 on an angle row would become 0 and the keys
    // would no longer move the slider; 1 is the least step.
    slider->setSingleStep(std::max(1, row.line / div));
    slider->setPageStep(std::max(1, row.page / div));
    slider->setTickInterval(row.tick);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setMinimumWidth(110);
    auto* value = new QLabel(this);
    // The label showing the value takes the id after the slider's. add_slider_row, refresh and
    // slider_moved all rely on this, so that next id must stay free in the tables.
    value->setObjectName(id_name(row.id + 1));
    value->setMinimumWidth(28);
    // The handler keeps a pointer to the row, not a copy, so the row has to live as long as the
    // dialog. The rows come from the GAUGE_SLIDERS table.
    const GaugeSlider* r = &row;
    // isSliderDown tells a drag with the mouse from a move by key or page click; slider_moved
    // draws quickly for the first and in full for the second.
    connect(slider, &QSlider::valueChanged, this,
            [this, r, slider](int v) { slider_moved(*r, v, slider->isSliderDown()); });
    connect(slider, &QSlider::sliderReleased, this, [this] { slider_released(); });
}

void GaugeDialog::add_swatch(const GaugeSwatch& row)
{
    const GaugeSwatch* r = &row;
    auto* b = new SwatchButton([this, r] { return r->field(d_->model.settings); }, this);
    b->setObjectName(id_name(row.id));
    connect(b, &QPushButton::clicked, this, [this, r] { swatch_clicked(*r); });
}

void GaugeDialog::build()
{
    // The controls come first, because the group builders fetch them by id through control().
    add_controls();
    // Placing them in group boxes, in this order (the Tab key's): two columns of boxes, then
    // the transparent colour and the buttons under the right one.
    QGroupBox* foreground = build_foreground();
    QGroupBox* indicator = build_indicator();
    QGroupBox* scale = build_scale();
    QGroupBox* text = build_text();
    QGroupBox* background = build_background();
    place_columns({indicator, scale, text}, {foreground, background});
    // Enter in a text box clicks no button.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
}

// ---- The controls, each named by its id ------------------------------------------------

void GaugeDialog::add_controls()
{
    for (int i = 0; i < GAUGE_SLIDER_COUNT; ++i)
        add_slider(GAUGE_SLIDERS[i]);
    for (int i = 0; i < GAUGE_SWATCH_COUNT; ++i)
        add_swatch(GAUGE_SWATCHES[i]);
    add_check_boxes();
    add_lists();
    add_text_boxes();
    add_font_buttons();
    add_command_buttons();
    add_name_labels();
}

void GaugeDialog::add_check_boxes()
{
    for (int i = 0; i < GAUGE_CHECK_COUNT; ++i) {
        const GaugeCheck* r = &GAUGE_CHECKS[i];
        auto* box = new QCheckBox(r->label, this);
        box->setObjectName(id_name(r->id));
        // clicked comes from the user's action and not from setChecked, so refresh can set the box
        // without this handler writing the value back.
        connect(box, &QCheckBox::clicked, this, [this, r](bool on) {
            r->set(d_->model.settings, on);
            command_done();
        });
    }
}

// The antialiasing levels and the resolution.
void GaugeDialog::add_lists()
{
    for (int i = 0; i < GAUGE_LIST_COUNT; ++i) {
        const GaugeList* r = &GAUGE_LISTS[i];
        auto* list = new QComboBox(this);
        list->setObjectName(id_name(r->id));
        for (const char* name : r->resolution ? RESOLUTION_NAMES : AA_NAMES)
            list->addItem(name);
        // activated is sent when the user chooses an entry, not by setCurrentIndex, so refresh
        // does not trigger it.
        connect(list, &QComboBox::activated, this, [this, r](int index) {
            r->field(d_->model.settings) = index;
            command_done();
        });
    }
}

// The scale's labels and the fixed text, taken at every change.
void GaugeDialog::add_text_boxes()
{
    for (int id : {GID_SCALE_TEXT, GID_STATIC_TEXT}) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(id_name(id));
        // The limit counts characters, and the text is stored as Latin-1 with one byte for each,
        // so it bounds the stored bytes as well.
        edit->setMaxLength(int(INS_TEXT_MAX));
        // textChanged is also sent by setText, unlike the signals used for check boxes and lists,
        // so the handler has to test refreshing_ itself. Without the test, refresh would write
        // into the record it is showing.
        connect(edit, &QLineEdit::textChanged, this, [this, id](const QString& t) {
            if (refreshing_)
                return;
            // Characters outside Latin-1 do not survive this conversion, so the record may hold
            // something other than what the box shows.
            text_field(d_->model.settings, id) = t.toLatin1().toStdString();
            command_done();
        });
    }
}

void GaugeDialog::add_font_buttons()
{
    for (int id : {GID_SCALE_FONT, GID_STATIC_FONT}) {
        auto* b = new QPushButton(this);
        b->setObjectName(id_name(id));
        connect(b, &QPushButton::clicked, this, [this, id] { font_clicked(id); });
    }
}

// The pictures' Import and Clear, Load, Save As, Save+Exit and Cancel.
void GaugeDialog::add_command_buttons()
{
    auto button = [this](int id, const char* text, std::function<void()> what) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(id_name(id));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, std::move(what));
    };
    button(GID_FRAME_IMPORT, "Import", [this] { import_command(INS_PICTURE_FRAME); });
    button(GID_FRAME_CLEAR, "Clear", [this] { clear_command(INS_PICTURE_FRAME); });
    button(GID_PICTURE_IMPORT, "Import", [this] { import_command(INS_PICTURE_BACKGROUND); });
    button(GID_PICTURE_CLEAR, "Clear", [this] { clear_command(INS_PICTURE_BACKGROUND); });
    button(GID_LOAD, "&Load", [this] { load_command(); });
    button(GID_SAVE_AS, "Save &As", [this] { save_as_command(); });
    button(GID_SAVE_EXIT, "&Save+Exit", [this] { save_exit_command(); });
    // Cancel goes through close() and not reject(), which is overridden to do nothing. As
    // saved_and_closed_ is still false then, closeEvent ends the dialog with Rejected.
    button(GID_CANCEL, "&Cancel", [this] { close(); });
}

// The pictures' file names and the frame count.
void GaugeDialog::add_name_labels()
{
    for (int id : {GID_FRAME_NAME, GID_PICTURE_NAME, GID_IMAGES}) {
        auto* l = new QLabel(this);
        l->setObjectName(id_name(id));
        l->setMinimumWidth(90);
    }
}

// ---- The group boxes ---------------------------------------------------------------------

QGridLayout* GaugeDialog::new_group(const char* title, int id)
{
    // Returns the grid, not the box; the builders get the box back with parentWidget() once the
    // rows are in. An id of 0 leaves the box unnamed: just the two boxes that drop_file looks up
    // have an id.
    auto* g = new QGroupBox(title, this);
    if (id)
        g->setObjectName(id_name(id));
    auto* grid = new QGridLayout(g);
    grid->setVerticalSpacing(2);
    return grid;
}

QLabel* GaugeDialog::new_label(const char* text)
{
    return new QLabel(text, this);
}

void GaugeDialog::add_row(QGridLayout* grid, const char* caption, std::initializer_list<int> ids)
{
    // A new QGridLayout already counts one row, so the first row added this way lands in row 1.
    // Row 0 stays free for headings, which the Scale and Background boxes place there.
    const int r = grid->rowCount();
    grid->addWidget(new_label(caption), r, 0);
    int col = 1;
    for (int id : ids)
        grid->addWidget(control(id), r, col++);
}

void GaugeDialog::add_slider_row(QGridLayout* grid, const char* caption, int id)
{
    // The slider goes into column 1 and its value label, which has the next id, into column 2.
    add_row(grid, caption, {id, id + 1});
}

QGroupBox* GaugeDialog::build_foreground()
{
    QGridLayout* fg = new_group("Foreground", GID_FOREGROUND);
    add_row(fg, "Frame", {GID_FRAME_NAME, GID_FRAME_IMPORT, GID_FRAME_CLEAR});
    // The bare numbers here and in the other builders are ids of controls made from the tables in
    // add_controls. A number changed in one place has to change in the other, or control() finds
    // nothing.
    add_slider_row(fg, "Rotation Point (RP)", 7140);
    add_row(fg, "Color", {7150});
    add_row(fg, "Antialiasing", {7160});
    return static_cast<QGroupBox*>(fg->parentWidget());
}

QGroupBox* GaugeDialog::build_indicator()
{
    QGridLayout* ind = new_group("Indicator", 0);
    add_slider_row(ind, "Angle Begin", 7230);
    add_slider_row(ind, "Angle End", 7232);
    add_slider_row(ind, "Length Begin", 7242);
    add_slider_row(ind, "Length End", 7240);
    add_slider_row(ind, "Width Begin", 7252);
    add_slider_row(ind, "Width End", 7250);
    add_row(ind, "", {7265});
    add_row(ind, "Color", {7260});
    add_row(ind, "Resolution", {7270, GID_IMAGES});
    add_row(ind, "Antialiasing", {7280});
    return static_cast<QGroupBox*>(ind->parentWidget());
}

// The main and the sub ticks side by side.
QGroupBox* GaugeDialog::build_scale()
{
    QGridLayout* sc = new_group("Scale", 0);
    sc->addWidget(new_label("Main"), 0, 1);
    sc->addWidget(new_label("Sub"), 0, 4);
    const struct {
        const char* caption;
        int main, sub;
    } scale_rows[] = {{"Background", 7330, 7350}, {"Segments", 7332, 7352}, {"Offset", 7334, 7354},
                      {"Length", 7336, 7356},     {"Witdh", 7338, 7358},    {"Color", 7340, 7360}};
    for (const auto& r : scale_rows) {
        // Read once before the caption is added, since adding a widget to a new row raises
        // rowCount and the rest of the line would slip down.
        const int at = sc->rowCount();
        sc->addWidget(new_label(r.caption), at, 0);
        // Main controls go into columns 1 and 2, sub controls into 4 and 5: for Segments, 7332 and
        // 7333 land in 1 and 2, 7352 and 7353 in 4 and 5. An id without a control, where a row has
        // no value label, is skipped. The test against r.sub needs both main ids to be below the
        // sub ids.
        for (int id : {r.main, r.main + 1, r.sub, r.sub + 1})
            if (QWidget* w = control(id))
                sc->addWidget(w, at, id < r.sub ? 1 + id - r.main : 4 + id - r.sub);
    }
    add_row(sc, "Antialiasing", {7361});
    return static_cast<QGroupBox*>(sc->parentWidget());
}

QGroupBox* GaugeDialog::build_text()
{
    QGridLayout* tx = new_group("Text", 0);
    add_row(tx, "Scale", {GID_SCALE_TEXT});
    add_slider_row(tx, "Offset", 7431);
    add_row(tx, "Font", {GID_SCALE_FONT, 7434});
    add_row(tx, "Static", {GID_STATIC_TEXT});
    add_slider_row(tx, "X", 7441);
    add_slider_row(tx, "Y", 7443);
    add_row(tx, "Font", {GID_STATIC_FONT, 7446});
    add_row(tx, "Antialiasing", {7450});
    return static_cast<QGroupBox*>(tx->parentWidget());
}

// The borders, the picture, and the three circles with their size and colour.
QGroupBox* GaugeDialog::build_background()
{
    QGridLayout* bg = new_group("Background", GID_BACKGROUND);
    bg->addWidget(new_label("Additional border"), 0, 0, 1, 3);
    add_slider_row(bg, "Left", 7530);
    add_slider_row(bg, "Top", 7532);
    add_slider_row(bg, "Right", 7534);
    add_slider_row(bg, "Bottom", 7536);
    add_row(bg, "Picture", {GID_PICTURE_NAME, GID_PICTURE_IMPORT, GID_PICTURE_CLEAR});
    add_row(bg, "Fit", {7543, 7544});
    add_row(bg, "", {7550});
    // The headings get a row of their own, and the circles' rows follow it. Size stands over
    // column 1 and Color over column 3.
    const int circles = bg->rowCount();
    bg->addWidget(new_label("Size"), circles, 1);
    bg->addWidget(new_label("Color"), circles, 3);
    // Four ids in a row fill the four columns: for 7580 these are 7580 to 7583. The list's order
    // is the order on the screen, from the top down.
    for (int c : {7580, 7570, 7560}) {
        const int at = bg->rowCount();
        bg->addWidget(control(c), at, 0);
        bg->addWidget(control(c + 1), at, 1);
        bg->addWidget(control(c + 2), at, 2);
        bg->addWidget(control(c + 3), at, 3);
    }
    add_row(bg, "Background", {7590});
    add_row(bg, "Antialiasing", {7595});
    return static_cast<QGroupBox*>(bg->parentWidget());
}

// The left column's boxes; the right column's, then the transparent colour, the buttons and
// the version.
void GaugeDialog::place_columns(std::initializer_list<QGroupBox*> left_boxes,
                                std::initializer_list<QGroupBox*> right_boxes)
{
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    for (QGroupBox* g : left_boxes)
        left->addWidget(g);
    for (QGroupBox* g : right_boxes)
        right->addWidget(g);
    auto* transparent = new QHBoxLayout;
    transparent->addWidget(new_label("Transparent"));
    transparent->addWidget(control(GID_TRANSPARENT));
    transparent->addWidget(control(GID_USE));
    transparent->addStretch();
    right->addLayout(transparent);
    // The stretch takes up the height left over in the right column and so pushes the buttons and
    // the version to its bottom.
    right->addStretch();
    auto* buttons = new QGridLayout;
    buttons->addWidget(control(GID_LOAD), 0, 0);
    buttons->addWidget(control(GID_SAVE_AS), 0, 1);
    buttons->addWidget(control(GID_SAVE_EXIT), 1, 0);
    buttons->addWidget(control(GID_CANCEL), 1, 1);
    right->addLayout(buttons);
    auto* version = new QLabel(VERSION_TEXT, this);
    version->setAlignment(Qt::AlignRight);
    right->addWidget(version);
    columns->addLayout(left);
    columns->addLayout(right);
    // Until here the layouts have no widget; setLayout hands the whole tree to the dialog, which
    // owns it from then on.
    setLayout(columns);
    columns->setSizeConstraint(QLayout::SetFixedSize);  // the dialog keeps its size
}

// ---- Showing the record -----------------------------------------------------------------

void GaugeDialog::refresh()
{
    // While this is set, the text boxes' handler, slider_moved and command_done return at once. It
    // is a plain flag and not a count: a refresh called from inside another would clear it too
    // early.
    refreshing_ = true;
    InstrumentSettings& s = d_->model.settings;
    for (int i = 0; i < GAUGE_SLIDER_COUNT; ++i) {
        const GaugeSlider& r = GAUGE_SLIDERS[i];
        const int32_t v = r.field(s);
        auto* slider = static_cast<QSlider*>(control(r.id));
        // Blocks valueChanged, so the label is set by hand below. A value beyond the slider's
        // range is clamped by QSlider for show, while the record keeps it and the label gives the
        // real number.
        const QSignalBlocker quiet(slider);
        slider->setValue(r.kind == GaugeSliderKind::ANGLE ? ins_angle_position(v) : v);
        // A HALF row shows half of what it stores: with 7 in the record the slider stands at 7 and
        // the label reads 3, as the division drops the remainder.
        static_cast<QLabel*>(control(r.id + 1))
            ->setText(QString::number(r.kind == GaugeSliderKind::HALF ? v / 2 : v));
    }
    for (int i = 0; i < GAUGE_CHECK_COUNT; ++i)
        static_cast<QCheckBox*>(control(GAUGE_CHECKS[i].id))->setChecked(GAUGE_CHECKS[i].get(s));
    // A stored value outside 0 to 3 is shown as the nearest entry, so 7 shows the last one. The
    // record itself is not corrected.
    for (int i = 0; i < GAUGE_LIST_COUNT; ++i)
        static_cast<QComboBox*>(control(GAUGE_LISTS[i].id))
            ->setCurrentIndex(std::clamp(int(GAUGE_LISTS[i].field(s)), 0, 3));
    for (int id : {GID_SCALE_TEXT, GID_STATIC_TEXT}) {
        auto* edit = static_cast<QLineEdit*>(control(id));
        const QString t = QString::fromLatin1(text_field(s, id));
        // setText moves the cursor to the end and drops the undo history, so a box that already
        // shows the right text is left alone.
        if (edit->text() != t)
            edit->setText(t);
    }
    for (int id : {GID_SCALE_FONT, GID_STATIC_FONT})
        static_cast<QPushButton*>(control(id))->setText(font_caption(font_field(s, id)));
    const struct {
        int name, clear, slot;
    } pictures[] = {{GID_FRAME_NAME, GID_FRAME_CLEAR, INS_PICTURE_FRAME},
                    {GID_PICTURE_NAME, GID_PICTURE_CLEAR, INS_PICTURE_BACKGROUND}};
    for (const auto& p : pictures) {
        const std::string& name = s.picture[size_t(p.slot)].name;
        static_cast<QLabel*>(control(p.name))->setText(QString::fromLatin1(name));
        control(p.clear)->setEnabled(!name.empty());
    }
    // The swatches hold no colour of their own; a repaint makes them read the record again.
    for (int i = 0; i < GAUGE_SWATCH_COUNT; ++i)
        control(GAUGE_SWATCHES[i].id)->update();
    refreshing_ = false;
    update_title();
}

void GaugeDialog::update_title()
{
    // A changed title comes back through changeEvent, which passes it on to the link.
    setWindowTitle(QString::fromLatin1(ins_title(*d_)));
    static_cast<QLabel*>(control(GID_IMAGES))
        ->setText(QString::asprintf("%d images", d_->model.geo.frames));
}

void GaugeDialog::preview_changed()
{
    // There is no preview between close_preview and open_preview, nor while the constructor is
    // still building the dialog.
    if (preview_)
        preview_->picture_changed();
    update_title();
}

void GaugeDialog::open_preview()
{
    // The dialog is the preview's parent, but close_preview deletes it earlier when a file is
    // loaded or the dialog ends.
    preview_ = new GaugePreview(*d_, this);
    preview_->drag_ended = [this] {
        raise();
        activateWindow();
    };
    // Shown once the dialog is on the screen and framed, so that it stands in front of the
    // dialog and beside it.
    tool_window_show(preview_, [this] {
        // The place is worked out for the first preview only. Later ones reopen at preview_pos_,
        // where close_preview noted the last one stood, so loading a file does not move the
        // window.
        if (!preview_placed_) {
            on_screen_->now();  // the dialog's frame is known now: the dialog whole first
            // Beside the dialog where the screen has room, so the whole picture shows; its
            // frame is taken to be as thick as the dialog's. Placed like every window: whole
            // on the screen that holds the most of it.
            const QSize margins = frameGeometry().size() - size();
            const QImage picture = gauge_image(d_->preview_picture);
            // Without a picture to measure, a size of 320 x 240 stands in for it when the place is
            // chosen.
            const QSize client = picture.isNull() ? QSize(320, 240) : picture.size();
            preview_pos_ = gauge_preview_place(frameGeometry(), client + margins,
                                               screen()->availableGeometry());
            preview_placed_ = true;
        }
        screen_place_corner(preview_, preview_pos_.x(), preview_pos_.y());
    });
    preview_->picture_changed();
    preview_->keep_on_screen();
    // The dialog is made the active window first and the preview raised last, so the keyboard
    // stays with the dialog while the preview lies in front.
    raise();
    activateWindow();
    preview_->raise();
}

void GaugeDialog::close_preview()
{
    if (!preview_)
        return;
    // The position has to be read before the window is closed; open_preview uses it for the next
    // one.
    preview_pos_ = preview_->pos();
    preview_->close_for_good();
    // Deletion waits for the event loop, so that a preview still handling an event is not
    // destroyed under it. The pointer is cleared at once, and the null tests elsewhere take effect
    // immediately.
    preview_->deleteLater();
    preview_ = nullptr;
}

// ---- Changes ----------------------------------------------------------------------------

void GaugeDialog::command_done()
{
    // Changes that refresh itself makes in the controls end here and cause no drawing.
    if (refreshing_)
        return;
    // 1 stands for a full drawing and 0 for the quick one made during a drag; slider_released
    // looks at this value.
    d_->shown_frame = 1;
    ins_apply_changes(*d_, 1, false);
    preview_changed();
}

void GaugeDialog::slider_moved(const GaugeSlider& row, int position, bool dragging)
{
    // The record already holds the value when refresh moves a slider, so nothing is written back.
    if (refreshing_)
        return;
    InsDesigner& d = *d_;
    const int32_t value =
        row.kind == GaugeSliderKind::ANGLE ? ins_angle_of_position(position) : position;
    // These two kinds go through the designer's own functions, because moving one can affect more
    // than the one field; the other kinds write their field directly.
    if (row.kind == GaugeSliderKind::LENGTH_BEGIN)
        ins_length_begin_moved(d, value);
    else if (row.kind == GaugeSliderKind::CIRCLE)
        ins_circle_moved(d, row.circle, value);
    else
        row.field(d.model.settings) = value;
    if (row.kind == GaugeSliderKind::LENGTH_BEGIN)
        refresh();  // the circles that moved along
    // Just this slider's label is renewed, which spares a full refresh at each step of a drag.
    static_cast<QLabel*>(control(row.id + 1))
        ->setText(QString::number(row.kind == GaugeSliderKind::HALF ? value / 2 : value));
    // Dragging draws quickly; any other move (keys, page clicks) ends at once in full.
    d.shown_frame = dragging ? 0 : 1;
    ins_apply_changes(d, 1, dragging);
    preview_changed();
}

void GaugeDialog::slider_released()
{
    // The signal also comes when the handle is let go without a drag having drawn anything. Only a
    // quick drawing, marked by 0, needs to be replaced by a full one.
    if (d_->shown_frame != 0)
        return;
    d_->shown_frame = 1;
    // The last slider_moved has already applied the value, so rendering again is enough here.
    ins_preview_render(*d_, 1, false, true);
    preview_changed();
}

void GaugeDialog::swatch_clicked(const GaugeSwatch& row)
{
    uint32_t& field = row.field(d_->model.settings);
    // The sixteen custom colours are lent to the prompt, which may change them in place. They are
    // copied back even when no colour was chosen, so colours mixed before a cancel are kept.
    std::array<QColor, 16> custom;
    for (size_t i = 0; i < 16; ++i)
        custom[i] = qcolour(d_->custom_colours[i]);
    const std::optional<QColor> chosen =
        prompts_->choose_colour(this, qcolour(ins_swatch_start(field)), custom);
    for (size_t i = 0; i < 16; ++i)
        d_->custom_colours[i] = colourref(custom[i]);
    // A row whose box is 0 has no check box belonging to it and counts as unchecked.
    const bool box = row.box && static_cast<QCheckBox*>(control(row.box))->isChecked();
    std::optional<ColorRef> picked;
    if (chosen)
        picked = colourref(*chosen);
    // Runs after a cancel too, with picked empty; the kind, the old value and the check box then
    // decide what the field becomes.
    field = ins_swatch_result(row.kind, field, picked, box);
    refresh();
    command_done();
}

void GaugeDialog::font_clicked(int id)
{
    InstrumentFont& f = font_field(d_->model.settings, id);
    QFont start(QString::fromLatin1(f.face));
    // setPointSize does not accept 0 or less, so a record without a usable size starts the prompt
    // at 1 point.
    start.setPointSize(std::max(1, int(f.size)));
    // Weight 0 is the face's regular weight.
    start.setWeight(QFont::Weight(f.weight == 0 ? 400 : std::clamp(int(f.weight), 100, 900)));
    start.setItalic(f.italic != 0);
    const std::optional<QFont> chosen = prompts_->choose_font(this, start);
    if (chosen) {
        // Several foundries' faces of one family are told apart as "Family [Foundry]"; the
        // record names the family only.
        QString family = chosen->family();
        family.remove(QRegularExpression(R"(\s*\[[^\]]*\]\s*$)"));
        // Cut after the conversion to Latin-1, so the limit counts stored bytes.
        f.face = family.toLatin1().left(int(INS_FACE_MAX)).toStdString();
        // pointSizeF is -1 for a font whose size was given in pixels. It is then converted at 96
        // pixels to the inch: 16 pixels make 16 * 72 / 96 = 12 points.
        const double points =
            chosen->pointSizeF() > 0 ? chosen->pointSizeF() : chosen->pixelSize() * 72.0 / 96.0;
        f.size = ins_nint(points);
        f.weight = chosen->weight();
        f.italic = chosen->italic() ? 1 : 0;
    }
    refresh();
    command_done();
}

// ---- Pictures, files ---------------------------------------------------------------------

void GaugeDialog::import_command(int slot)
{
    const std::string& folder =
        slot == INS_PICTURE_BACKGROUND ? d_->folders.background : d_->folders.border;
    const QString path = prompts_->open_file(this, "Import Bitmap...", PICTURE_FILTERS,
                                             QString::fromStdString(folder), "bmp");
    if (path.isEmpty())
        return;
    std::string why;
    const bool ok = ins_designer_import(*d_, slot, path.toStdString(), &why);
    // The controls are renewed before a failure is reported, so they match the record while the
    // message stands.
    refresh();
    preview_changed();
    if (!ok)
        prompts_->message(this, INS_TITLE,
                          "Cannot import the picture\n" + path + "\n" +
                              QString::fromStdString(why));
}

void GaugeDialog::clear_command(int slot)
{
    ins_designer_clear_picture(*d_, slot);
    refresh();
    preview_changed();
}

void GaugeDialog::load_file(const std::string& path)
{
    // A file asked for during a save, such as by a message over the link, has to wait, as opening
    // it would replace the record being written. One name is kept, so a later request takes the
    // place of an earlier one. save_to opens it after the save succeeds.
    if (d_->saving) {
        pending_open_ = path;
        return;
    }
    const InsOpenResult r = ins_designer_open(*d_, path);
    const QString notice = QString::fromStdString(ins_open_notice(r));
    // Neither loaded nor created: the controls and the preview are left as they are, and the
    // notice says why.
    if (!r.loaded && !r.created) {
        prompts_->message(this, INS_TITLE, notice);
        return;
    }
    // The old preview goes first and a new one opens once the controls show the new record, at the
    // position the old one had. command_done then applies the settings and draws.
    close_preview();
    refresh();
    open_preview();
    command_done();
    if (!notice.isEmpty())
        prompts_->message(this, INS_TITLE, notice);
}

void GaugeDialog::load_command()
{
    const QString path = prompts_->open_file(this, "Load Instrument...", INSTRUMENT_FILTER,
                                             QString::fromStdString(d_->folders.last_data), "I16");
    if (!path.isEmpty())
        load_file(path.toStdString());
}

bool GaugeDialog::save_to(const std::string& path)
{
    // The animation is stopped before the save starts working on the same designer.
    if (preview_)
        preview_->stop_animation();
    InsError e;
    std::string why;
    {
        // The inner block ends the save dialog before any message appears; the error and its text
        // are copied out for use afterwards.
        GaugeSaveDialog dialog(*d_, path, this);
        e = dialog.run();
        why = dialog.why();
    }
    // The save stores negative circle radii as 0: that is no change of the user's.
    d_->snapshot = ins_settings_encode(d_->model.settings);
    // After a failure current_file and modified keep their values, so the instrument still counts
    // as unsaved if it was. The text from the save is preferred, the general one for the error
    // code being used when there is none.
    if (e != InsError::NONE) {
        prompts_->message(this, INS_TITLE,
                          QString::fromStdString("Cannot save the instrument\n" + path + "\n" +
                                                 (why.empty() ? ins_error_message(e) : why)));
        refresh();
        return false;
    }
    d_->current_file = path;
    d_->modified = false;
    refresh();
    if (!pending_open_.empty()) {
        // The name is taken out before load_file runs, since that may store a new one. The clear()
        // is needed because a moved string is left with unspecified contents.
        const std::string next = std::move(pending_open_);
        pending_open_.clear();
        load_file(next);
    }
    // Tells of the save alone, not of whether a waiting file could be opened.
    return true;
}

void GaugeDialog::save_as_command()
{
    const QString name = prompts_->save_file(this, "Save Instrument as...", INSTRUMENT_FILTER,
                                             QString::fromStdString(d_->folders.last_data), "I16");
    if (name.isEmpty())
        return;
    const std::string path = name.toStdString();
    // The designer decides whether a real save is due; otherwise the bytes of the current file are
    // copied, which needs no rendering.
    if (ins_save_as_action(*d_) == InsSaveAction::SAVE) {
        save_to(path);
        return;
    }
    // Unchanged: the file as it stands is copied.
    std::vector<uint8_t> bytes;
    // Filled by the write alone: if the read fails, the write is not tried and this keeps its
    // initial state. The message leaves out the reason line when the text is empty.
    PlatformFailure failure;
    if (!file_read_all(d_->current_file, bytes, ins_file_max_size()) ||
        !file_write_replace(path, bytes, &failure)) {
        const std::string why = platform_failure_text(failure);
        prompts_->message(this, INS_TITLE,
                          QString::fromStdString("Cannot copy\n" + d_->current_file + "\nto " +
                                                 path + (why.empty() ? "" : "\n" + why)));
        return;
    }
    // From here on the copy is the file being edited, so a later Save+Exit writes to it and not to
    // the file it was copied from.
    d_->current_file = path;
    d_->modified = false;
    update_title();
}

void GaugeDialog::save_exit_command()
{
    if (d_->current_file.empty()) {
        // Asked before the command runs, because a successful save changes the state the answer
        // depends on.
        const bool will_save = ins_save_as_action(*d_) == InsSaveAction::SAVE;
        const std::string before = d_->current_file;
        save_as_command();
        // Three cases keep the dialog open: no real save was due, the save failed and left the
        // record modified, or the prompt was cancelled and no file name was set.
        if (!will_save || d_->modified || d_->current_file == before)
            return;
    } else if (!save_to(d_->current_file)) {
        return;
    }
    // Has to be set before close(), because closeEvent reads it to choose between Accepted and
    // Rejected.
    saved_and_closed_ = true;
    close();
}

void GaugeDialog::drop_file(const std::string& path, const QPoint& at)
{
    raise();
    activateWindow();
    // An instrument is loaded wherever it is dropped, while a picture has to land on one of the
    // two group boxes; elsewhere nothing happens.
    if (is_instrument_file(path)) {
        load_file(path);
        return;
    }
    const struct {
        int group, slot;
    } targets[] = {{GID_BACKGROUND, INS_PICTURE_BACKGROUND}, {GID_FOREGROUND, INS_PICTURE_FRAME}};
    for (const auto& t : targets) {
        QWidget* g = control(t.group);
        // The box's corner is converted to the dialog's coordinates, the ones in which dropEvent
        // gives the point.
        const QRect area(g->mapTo(this, QPoint(0, 0)), g->size());
        // The area is widened by one pixel to the right and below: a box at x = 10 with a width of
        // 100 covers 10 to 109, and 110 is taken as well.
        if (area.adjusted(0, 0, 1, 1).contains(at)) {
            std::string why;
            if (!ins_designer_import(*d_, t.slot, path, &why))
                prompts_->message(
                    this, INS_TITLE,
                    QString::fromStdString("Cannot import the picture\n" + path + "\n" + why));
            refresh();
            preview_changed();
            return;
        }
    }
}

// ---- Events -----------------------------------------------------------------------------

int32_t GaugeDialog::on_link(const LinkMessage& m)
{
    // The window helper sees each message first, and what it handles goes no further. It is null
    // for a moment after the endpoint is made, hence the test.
    if (link_window_ && link_window_->control(m))
        return 0;
    PipeText text;
    // texts_ keeps its state between calls, so a text can arrive over several messages; nothing
    // happens until the assembler reports a whole one with the open code.
    if (pipe_text_feed(*texts_, m, text) == PipeFeed::TEXT && text.code == PIPE_TEXT_OPEN)
        load_file(text.text);
    return 0;
}

void GaugeDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Coming back to the dialog ends a running animation, so that editing goes on with a still
    // preview.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && preview_ &&
        d_->anim_mode != InsAnimMode::IDLE) {
        preview_->stop_animation();
        update_title();
    }
    // The preview belongs to the dialog: in front of it whenever the dialog comes forward, so
    // a preview that the screen lets stand only over the dialog is still seen whole.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && preview_ &&
        preview_->isVisible())
        preview_->raise();
    // The first titles are set before the link is opened, so both pointers are tested.
    if (event->type() == QEvent::WindowTitleChange && link_ && endpoint_)
        link_set_title(*link_, endpoint_, windowTitle().toStdString());
}

void GaugeDialog::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepts anything with a URL; whether it is a local file is not looked at until the drop.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void GaugeDialog::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // The first URL decides; further ones in the same drop are ignored.
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    event->acceptProposedAction();
    drop_file(urls.first().toLocalFile().toStdString(), event->position().toPoint());
}

// QDialog sends the Escape key here, and the empty body takes away that way out.
void GaugeDialog::reject()
{
    // Escape does not end the designer: only Cancel and the close box do.
}

void GaugeDialog::closeEvent(QCloseEvent* event)
{
    event->accept();
    // A second close event must not save the settings and finish the dialog again.
    if (closed_)
        return;
    closed_ = true;
    close_preview();
    // Puts the folders into the same ini_ that the constructor loaded, so its other entries are
    // written back along with them.
    ins_folders_write(ini_, d_->folders, d_->program_dir);
    // The designer is ending: the line goes where a session's messages go, without a box
    // that would hold the end up.
    if (!ini_save(ini_))
        std::fprintf(stderr, "GaugeMaker: %s\n", platform_failure_text(ini_.failure).c_str());
    // Calls the base class directly to set the result for the caller: Accepted after a successful
    // Save+Exit, Rejected for the other ways of closing.
    QDialog::done(saved_and_closed_ ? Accepted : Rejected);
}
