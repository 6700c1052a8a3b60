// The bitmap editor's own pictures: the toolbar's image strip "TBPAINT" (23 images of 16 x 16
// pixels, image 3 unused) and the About box's picture.
#pragma once

#include <QIcon>
#include <QImage>

constexpr int PF_STRIP_IMAGES = 23;

// The strip, 368 x 16 pixels, grey background.
QImage pf_toolbar_strip();
// Image i of the strip as an icon.
QIcon pf_toolbar_icon(const QImage& strip, int i);
// The About box's picture and the window icon.
QImage pf_about_picture();
QIcon pf_app_icon();
// The About box (dialog 1000).
void pf_about_dialog(QWidget* owner);
