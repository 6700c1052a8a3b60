// The colour windows beside the canvas: the palette window "Colors" and the colour picker
// "Color Picker". Tool windows owned by the main window; only the program closes them.
#pragma once

#include "pixelforge/core/bme_colours.h"

#include <QWidget>

class PfFocusReturn;
class PfMainWindow;
class QLineEdit;

// What both windows share: the position setting, the focus return to the main window 100 ms
// after they were activated, and a close box that does nothing.
class PfColourWindow : public QWidget {
public:
    PfColourWindow(PfMainWindow* main, const char* title, QSize client);
    // Closes the window for good (the program's own close).
    void close_for_good();
    PfFocusReturn& focus() { return *focus_; }

protected:
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    PfMainWindow* main_;

private:
    PfFocusReturn* focus_;
    bool closing_ = false;
};

class PfPaletteWindow : public PfColourWindow {
public:
    explicit PfPaletteWindow(PfMainWindow* main);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

class PfPickerWindow : public PfColourWindow {
public:
    explicit PfPickerWindow(PfMainWindow* main);
    // A colour the canvas picked: taken with rebuilt strips.
    void take(ColorRef colour);
    QLineEdit* field(int i) const { return fields_[i]; }
    // The number fields show the drawing colour.
    void show_numbers();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void mouse(QMouseEvent* event, bool press);
    QLineEdit* fields_[3];
    PickerClip clip_;
};
