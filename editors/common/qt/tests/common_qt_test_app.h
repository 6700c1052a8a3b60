// The one application the Qt tests of the editors' shared parts run in.
#pragma once

#include <QApplication>

inline QApplication& common_qt_test_app()
{
    static int argc = 1;
    static char name[] = "edcommon_qt_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
    return *qApp;
}
