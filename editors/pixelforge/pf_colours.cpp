// Palette window and colour picker.
#include "pf_colours.h"
#include "platform/qt/screen_place.h"

#include "pf_focus.h"
#include "pf_qimage.h"
#include "pf_window.h"

#include <QCloseEvent>
#include <QCursor>
#include <QIntValidator>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

PfColourWindow::PfColourWindow(PfMainWindow* main, const char* title, QSize client)
    : QWidget(main, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), main_(main)
{
    setWindowTitle(title);
    setFixedSize(client);
    // The palette and the picker share this one saved corner, which moveEvent keeps up to date, so
    // the next colour window opens where the last one stood.
    const auto& pos = main->shell().settings.colorbox_pos;
    screen_place_corner(this, pos[0], pos[1]);
    focus_ = new PfFocusReturn(this, main);
}

void PfColourWindow::close_for_good()
{
    // The flag must be set before close(), because closeEvent refuses the close while it is false.
    closing_ = true;
    close();
}

void PfColourWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    auto& pos = main_->shell().settings.colorbox_pos;
    // frameGeometry includes the title bar and border, so the saved corner is that of the whole
    // window and not of its client area.
    pos = {frameGeometry().x(), frameGeometry().y()};
}

void PfColourWindow::closeEvent(QCloseEvent* event)
{
    // The close box does nothing: the window goes with the picture's depth.
    if (!closing_)
        event->ignore();
}

// ---- Palette window ----

PfPaletteWindow::PfPaletteWindow(PfMainWindow* main)
    : PfColourWindow(
          main, "Colors",
          QSize(bme_palette_client_width(main->state()), bme_palette_client_height(main->state())))
{
    setObjectName("Colors");
}

void PfPaletteWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, pf_raster_to_qimage(bme_palette_paint(main_->state())));
}

void PfPaletteWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    const QPoint at = event->position().toPoint();
    bme_palette_click(main_->state(), at.x(), at.y(), event->button() == Qt::RightButton);
    // repaint() draws at once, where update() would wait for the event loop.
    repaint();
}

// ---- Colour picker ----

PfPickerWindow::PfPickerWindow(PfMainWindow* main)
    : PfColourWindow(main, "Color Picker", QSize(PICKER_WIDTH, PICKER_HEIGHT))
{
    setObjectName("ColorPicker");
    const int ys[3] = {197, 222, 247};
    for (int i = 0; i < 3; ++i) {
        auto* f = new QLineEdit("0", this);
        f->setObjectName(QString::number(5001 + i));
        f->setMaxLength(3);
        // The validator lets through numbers up to 999 and an empty field, so bme_picker_typed
        // receives texts that are not always a value from 0 to 255.
        f->setValidator(new QIntValidator(0, 999, f));
        f->setGeometry(24, ys[i], 30, 20);
        focus().keep_for(f);
        // textEdited fires for the user's typing but not for setText, so show_numbers can fill the
        // fields without setting off another round. All three texts are sent whichever field
        // changed.
        connect(f, &QLineEdit::textEdited, this, [this] {
            bme_picker_typed(main_->state(), fields_[0]->text().toStdString(),
                             fields_[1]->text().toStdString(), fields_[2]->text().toStdString());
            update();
        });
        fields_[i] = f;
    }
}

void PfPickerWindow::show_numbers()
{
    // Red sits in the lowest byte, then green, then blue: 0x204080 fills the fields with 128, 64
    // and 32.
    const ColorRef c = main_->state().draw_colour;
    for (int i = 0; i < 3; ++i)
        fields_[i]->setText(QString::number((c >> (8 * i)) & 0xFF));
}

void PfPickerWindow::take(ColorRef colour)
{
    // The fields are rewritten only when the core returns true; the window is redrawn either way.
    if (bme_picker_take(main_->state(), colour, true, true, false))
        show_numbers();
    update();
}

void PfPickerWindow::paintEvent(QPaintEvent*)
{
    const PixelForgeState& st = main_->state();
    QPainter p(this);
    p.fillRect(rect(), QColor(0xF0, 0xF0, 0xF0));
    p.drawImage(PICKER_FIELD.x0, PICKER_FIELD.y0, pf_raster_to_qimage(st.picker_field));
    p.drawImage(PICKER_SHADE.x0, PICKER_SHADE.y0, pf_raster_to_qimage(st.picker_shade));
    p.drawImage(PICKER_BLEND.x0, PICKER_BLEND.y0, pf_raster_to_qimage(st.picker_blend));
    p.setPen(Qt::black);
    const char* labels[3] = {"R", "G", "B"};
    const int ys[3] = {198, 223, 248};
    for (int i = 0; i < 3; ++i)
        p.drawText(QRect(0, ys[i], 20, 18), Qt::AlignRight | Qt::AlignVCenter, labels[i]);
    p.drawText(QRect(56, 197, 80, 18), Qt::AlignHCenter | Qt::AlignVCenter, "akt.Color");
    p.drawText(QRect(184, 197, 80, 18), Qt::AlignHCenter | Qt::AlignVCenter, "transparent");
    // PickerRect corners are inclusive. For x0 = 10 and x1 = 19 the fill needs a width of 10,
    // while drawRect with a one-pixel pen takes 9 and still outlines columns 10 to 19.
    auto swatch = [&](const PickerRect& r, ColorRef c) {
        const QColor colour(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
        p.fillRect(r.x0, r.y0, r.x1 - r.x0 + 1, r.y1 - r.y0 + 1, colour);
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
    };
    swatch(PICKER_CURRENT, st.picker_colour);
    // The key colour's swatch is left out while bme_transparent is false, so its place shows the
    // grey background.
    if (bme_transparent(st))
        swatch(PICKER_KEY, st.transparent_colour);
}

void PfPickerWindow::mouse(QMouseEvent* event, bool press)
{
    // buttons() holds everything pressed at this moment, which also works for moves, where
    // button() names none.
    const Qt::MouseButtons b = event->buttons();
    PickerMouse m;
    m.press = press;
    m.left = b.testFlag(Qt::LeftButton);
    m.right = b.testFlag(Qt::RightButton);
    // Any button other than left and right counts as the middle one.
    m.middle = (b & ~(Qt::LeftButton | Qt::RightButton)) != Qt::NoButton;
    m.shift = event->modifiers().testFlag(Qt::ShiftModifier);
    m.ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    const QPoint at = event->position().toPoint();
    m.x = at.x();
    m.y = at.y();
    if (bme_picker_mouse(main_->state(), clip_, m))
        show_numbers();
    // The pointer itself stays inside the area the button was pressed in.
    int32_t x = m.x, y = m.y;
    // x and y are separate copies for bme_picker_confine to adjust. They are client coordinates,
    // while QCursor::setPos wants screen ones, hence mapToGlobal. clip_ is the same member in the
    // press, the moves and the release, which ties one drag together.
    if (bme_picker_confine(clip_, x, y))
        QCursor::setPos(mapToGlobal(QPoint(x, y)));
    update();
}

void PfPickerWindow::mousePressEvent(QMouseEvent* event)
{
    mouse(event, true);
}

void PfPickerWindow::mouseMoveEvent(QMouseEvent* event)
{
    // A drag with only the middle button held is dropped here, so that button acts on the press
    // alone.
    if (event->buttons() & (Qt::LeftButton | Qt::RightButton))
        mouse(event, false);
}

void PfPickerWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    // button() names the button just let go, which buttons() no longer contains at a release.
    bme_picker_release(main_->state(), clip_, event->button() == Qt::RightButton);
    // Hands activation back to the main window once the pick is over, so that keys go to the
    // editor again.
    main_->activateWindow();
    update();
}
