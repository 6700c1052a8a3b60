/*
 * Gives each test a scratch folder, a private link and a dialog whose prompts are answered from
 * queues the test fills beforehand. The fixture owns the link and prompts that the dialog uses
 * through plain pointers, so they must outlive it.
 */
#include "gauge_fixture.h"

#include <stdlib.h>

#include <QCoreApplication>
#include <filesystem>

#include "gaugemaker/core/ins_raster.h"

const char* const GAUGE_TEST_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

QApplication& gauge_test_app()
{
    // QApplication keeps references to argc and argv, so they are static; the application is made
    // once and shared by all tests in the process.
    static int argc = 1;
    static char name[] = "gaugemaker_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

void ScriptedGaugePrompts::message(QWidget*, const QString&, const QString& text)
{
    messages.push_back(text);
}

QString ScriptedGaugePrompts::open_file(QWidget*, const QString&, const QString&, const QString&,
                                        const QString&)
{
    if (files.empty())
        return {};
    QString f = files.front();
    files.pop_front();
    return f;
}

QString ScriptedGaugePrompts::save_file(QWidget* w, const QString& t, const QString& f,
                                        const QString& d, const QString& s)
{
    // Saving draws on the same queue as opening, so a script lists both kinds of answer in the
    // order they are asked for.
    return open_file(w, t, f, d, s);
}

std::optional<QColor> ScriptedGaugePrompts::choose_colour(QWidget*, const QColor&,
                                                          std::array<QColor, 16>&)
{
    // A queued nullopt also cancels, which lets a script cancel once and still answer later.
    if (colours.empty())
        return std::nullopt;
    auto c = colours.front();
    colours.pop_front();
    return c;
}

std::optional<QFont> ScriptedGaugePrompts::choose_font(QWidget*, const QFont&)
{
    if (fonts.empty())
        return std::nullopt;
    auto f = fonts.front();
    fonts.pop_front();
    return f;
}

GaugeFixture::GaugeFixture()
{
    gauge_test_app();
    std::string tmpl = (std::filesystem::temp_directory_path() / "gauge_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so tmpl then holds the real folder name.
    if (::mkdtemp(tmpl.data()))
        dir = tmpl;
    std::filesystem::create_directories(dir + "/bin");
    link = link_open(dir + "/link");
}

GaugeFixture::~GaugeFixture()
{
    // The dialog goes first, then objects left to deleteLater, and only then the link they may
    // still use.
    dialog.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    link.reset();
    std::error_code ec;
    // The error_code form reports a failed removal without throwing from the destructor.
    std::filesystem::remove_all(dir, ec);
}

void GaugeFixture::start(std::vector<std::string> args)
{
    dialog = std::make_unique<GaugeDialog>(GaugeOptions{.args = std::move(args),
                                                        .program_dir = dir + "/bin/",
                                                        .link = link.get(),
                                                        .prompts = &prompts,
                                                        .font_file = GAUGE_TEST_FONT});
    dialog->show();
}

DibImage gauge_test_picture()
{
    DibImage dib;
    if (!dib_create(dib, 30, 30, 24, nullptr))
        return dib;
    raster_fill(dib, rgb_colorref(0, 255, 0));
    // Corners at 10 and 20 of 30 leave a green margin about 10 pixels wide on each side.
    const InsPointF square[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
    raster_polygon(dib, square, rgb_colorref(255, 0, 0));
    return dib;
}
