// The status bar's parts: fixed right edges, and parts that grow to show their texts whole.
#include "common/qt/status_parts.h"
#include "common_qt_test_app.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include <gtest/gtest.h>

namespace {

int text_width(const StatusParts& bar, int part)
{
    const QLabel* label = bar.findChild<QLabel*>(QString("part%1").arg(part));
    return label->fontMetrics().horizontalAdvance(label->text());
}

QLabel* part(const StatusParts& bar, int k)
{
    return bar.findChild<QLabel*>(QString("part%1").arg(k));
}

}  // namespace

TEST(StatusParts, PartsKeepTheirWidthsAndGrowForWiderTexts)
{
    common_qt_test_app();
    QMainWindow w;
    auto* bar = new StatusParts({130, 70}, &w);
    w.setStatusBar(bar);
    w.resize(600, 300);
    w.show();
    EXPECT_EQ(part(*bar, 1)->width(), 60);
    EXPECT_EQ(part(*bar, 2)->width(), 70);
    bar->app_status_text(2, "1 / 1");
    EXPECT_EQ(part(*bar, 2)->width(), 70);
    // A caret position far down a long file: the part grows and shows it whole.
    for (const char* text : {"50 / 109001", "12345 / 1234567"}) {
        bar->app_status_text(2, text);
        EXPECT_GE(part(*bar, 2)->contentsRect().width(), text_width(*bar, 2)) << text;
        EXPECT_EQ(bar->text(2), text);
    }
    // It keeps that width for shorter texts; a part fitted ahead is wide enough at once.
    const int wide = part(*bar, 2)->width();
    bar->app_status_text(2, "1 / 1");
    EXPECT_EQ(part(*bar, 2)->width(), wide);
    bar->fit_text(1, "Overwrite Overwrite");
    EXPECT_GT(part(*bar, 1)->width(), 60);
    bar->app_status_text(1, "Overwrite Overwrite");
    EXPECT_GE(part(*bar, 1)->contentsRect().width(), text_width(*bar, 1));
}
