// Drawing the toolbar images and the About picture.
#include "pf_icons.h"

#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QColor INK(0, 0, 0), PAPER(255, 255, 255), FACE(192, 192, 192), ACCENT(0, 0, 160);

void frame(QPainter& p, const QColor& fill)
{
    p.setPen(INK);
    p.setBrush(fill);
    p.drawRect(2, 2, 11, 11);
}

void arc(QPainter& p, bool flip)
{
    p.setPen(QPen(INK, 1));
    p.setBrush(Qt::NoBrush);
    // A quarter ellipse from the top left to the bottom right, bulging up or down.
    if (!flip)
        p.drawArc(QRect(-12, 2, 26, 24), 0, 90 * 16);
    else
        p.drawArc(QRect(1, -10, 26, 24), 180 * 16, 90 * 16);
    p.fillRect(1, 2, 2, 2, ACCENT);
    p.fillRect(13, 13, 2, 2, ACCENT);
}

void triangle(QPainter& p, QPointF a, QPointF b, QPointF c, bool filled)
{
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    p.setPen(INK);
    p.setBrush(filled ? QBrush(INK) : QBrush(PAPER));
    p.drawPath(path);
}

// The colour buttons: black, white and the inverse colour (image 3 is not used).
void colour_icon(QPainter& p, int i)
{
    switch (i) {
    case 0: frame(p, INK); break;
    case 1: frame(p, PAPER); break;
    case 2:
        frame(p, PAPER);
        triangle(p, {3, 13}, {13, 3}, {13, 13}, true);
        break;
    default: break;
    }
}

// The drawing tools, with the solid and flipped variants.
void tool_icon(QPainter& p, int i)
{
    switch (i) {
    case 4:  // dots
        for (auto [x, y] : {std::pair{2, 12}, {4, 10}, {5, 8}, {7, 7}, {9, 5}, {11, 4}, {13, 2}})
            p.fillRect(x, y, 2, 2, INK);
        break;
    case 5: p.drawLine(2, 13, 13, 2); break;
    case 6: arc(p, false); break;
    case 7: arc(p, true); break;
    case 8: p.drawRect(2, 4, 11, 8); break;
    case 9:
        p.setBrush(INK);
        p.drawRect(2, 4, 11, 8);
        break;
    case 10: p.drawEllipse(2, 3, 11, 9); break;
    case 11:
        p.setBrush(INK);
        p.drawEllipse(2, 3, 11, 9);
        break;
    case 12:  // fill: a tipped pail and a drop
        triangle(p, {3, 7}, {9, 2}, {13, 8}, false);
        p.drawLine(3, 7, 7, 12);
        p.drawLine(7, 12, 13, 8);
        p.fillRect(2, 9, 2, 4, ACCENT);
        break;
    case 13:  // text: a letter A of lines
        p.drawLine(3, 13, 8, 2);
        p.drawLine(8, 2, 12, 13);
        p.drawLine(5, 9, 10, 9);
        break;
    default: break;
    }
}

// The operations on the whole picture: clear, invert, bold, outline, fill, unfill, rotate,
// the mirrors.
void operation_icon(QPainter& p, int i)
{
    switch (i) {
    case 14:  // clear
        frame(p, PAPER);
        p.setPen(QPen(FACE.darker(150), 1, Qt::DotLine));
        p.drawLine(4, 4, 11, 11);
        p.drawLine(11, 4, 4, 11);
        break;
    case 15:  // invert
        frame(p, INK);
        p.fillRect(5, 5, 6, 6, PAPER);
        break;
    case 16:  // bold: a thick cross
        p.fillRect(6, 2, 4, 12, INK);
        p.fillRect(2, 6, 12, 4, INK);
        break;
    case 17:  // outline: the ring of the cross
        p.setBrush(Qt::NoBrush);
        p.drawRect(2, 2, 11, 11);
        p.drawRect(5, 5, 5, 5);
        break;
    case 18:  // fill the shape
        p.setBrush(INK);
        p.drawEllipse(2, 2, 11, 11);
        break;
    case 19:  // unfill: only the edge
        p.setBrush(PAPER);
        p.drawEllipse(2, 2, 11, 11);
        p.drawEllipse(3, 3, 9, 9);
        break;
    case 20: {  // rotate: a bent arrow
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRect(3, 3, 10, 10), 90 * 16, 270 * 16);
        triangle(p, {8, 0}, {8, 6}, {12, 3}, true);
        break;
    }
    case 21:  // left-right mirror
        p.drawLine(8, 1, 8, 14);
        triangle(p, {2, 8}, {6, 4}, {6, 12}, true);
        triangle(p, {14, 8}, {10, 4}, {10, 12}, false);
        break;
    case 22:  // top-bottom mirror
        p.drawLine(1, 8, 14, 8);
        triangle(p, {8, 2}, {4, 6}, {12, 6}, true);
        triangle(p, {8, 14}, {4, 10}, {12, 10}, false);
        break;
    default: break;
    }
}

void draw(QPainter& p, int i)
{
    p.setPen(INK);
    if (i < 4)
        colour_icon(p, i);
    else if (i < 14)
        tool_icon(p, i);
    else
        operation_icon(p, i);
}

}  // namespace

QImage pf_toolbar_strip()
{
    QImage strip(16 * PF_STRIP_IMAGES, 16, QImage::Format_RGB32);
    strip.fill(FACE);
    QPainter p(&strip);
    for (int i = 0; i < PF_STRIP_IMAGES; ++i) {
        p.save();
        p.translate(16 * i, 0);
        p.setClipRect(0, 0, 16, 16);
        draw(p, i);
        p.restore();
    }
    return strip;
}

QIcon pf_toolbar_icon(const QImage& strip, int i)
{
    QImage one = strip.copy(16 * i, 0, 16, 16).convertToFormat(QImage::Format_ARGB32);
    // The grey background is the strip's transparent colour.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (one.pixelColor(x, y) == FACE)
                one.setPixelColor(x, y, Qt::transparent);
    return QIcon(QPixmap::fromImage(one));
}

QImage pf_about_picture()
{
    // A magnified letter P on a pixel grid, the editor's mark.
    static const char* const P[] = {"#####.", "#....#", "#....#", "#####.",
                                    "#.....", "#.....", "#....."};
    QImage img(96, 72, QImage::Format_RGB32);
    img.fill(PAPER);
    QPainter p(&img);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 6; ++x)
            p.fillRect(14 + x * 10, 2 + y * 10, 9, 9, P[y][x] == '#' ? INK : QColor(224, 224, 224));
    return img;
}

QIcon pf_app_icon()
{
    return QIcon(QPixmap::fromImage(pf_about_picture().scaled(32, 24)));
}

void pf_about_dialog(QWidget* owner)
{
    QDialog d(owner);
    d.setWindowTitle("About PixelForger");
    auto* top = new QVBoxLayout(&d);
    auto* picture = new QLabel(&d);
    picture->setPixmap(QPixmap::fromImage(pf_about_picture()));
    picture->setAlignment(Qt::AlignHCenter);
    top->addWidget(picture);
    for (const char* line : {"Image-Editor for", "*.BLV,*.BLH,*.BH7,*.BLG,*.G16 and *.BMP",
                             "Version 0.1.0 (dmsuite)"}) {
        auto* l = new QLabel(line, &d);
        l->setAlignment(Qt::AlignHCenter);
        top->addWidget(l);
    }
    auto* close = new QPushButton("&Close", &d);
    close->setObjectName("1010");
    QObject::connect(close, &QPushButton::clicked, &d, &QDialog::accept);
    top->addWidget(close, 0, Qt::AlignHCenter);
    close->setFocus();
    d.exec();
}
