// Test support for the designer's windows: the application, a scratch program folder, a
// private link and prompts answered from a script.
#pragma once

#include <QApplication>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "gauge_dialog.h"
#include "gauge_prompts.h"
#include "proglink/link_core.h"

QApplication& gauge_test_app();

class ScriptedGaugePrompts : public GaugePrompts {
public:
    std::vector<QString> messages;
    std::deque<QString> files;                  // answers of the file dialogs; empty: cancel
    std::deque<std::optional<QColor>> colours;  // empty: cancel
    std::deque<std::optional<QFont>> fonts;     // empty: cancel

    void message(QWidget*, const QString&, const QString& text) override;
    QString open_file(QWidget*, const QString&, const QString&, const QString&,
                      const QString&) override;
    QString save_file(QWidget*, const QString&, const QString&, const QString&,
                      const QString&) override;
    std::optional<QColor> choose_colour(QWidget*, const QColor&, std::array<QColor, 16>&) override;
    std::optional<QFont> choose_font(QWidget*, const QFont&) override;
};

// A program folder of its own (bin/), a link of its own, and a dialog started on them with
// the test font for every instrument text.
struct GaugeFixture {
    std::string dir;  // removed at the end
    ScriptedGaugePrompts prompts;
    LinkPtr link;
    std::unique_ptr<GaugeDialog> dialog;

    GaugeFixture();
    ~GaugeFixture();
    std::string file(const std::string& name) const { return dir + "/" + name; }
    void start(std::vector<std::string> args = {});
};

// A 30 x 30 picture: green with a red square in its middle.
DibImage gauge_test_picture();

// The test font (fonts-dejavu-core).
extern const char* const GAUGE_TEST_FONT;
