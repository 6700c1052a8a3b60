/*
 * Creates the QApplication on the first call and returns that same instance afterwards; argc and
 * argv are static because Qt keeps references to them for the application's whole life.
 */
#include "hc_app.h"

#include <QApplication>

QApplication& hc_test_app()
{
    static int argc = 1;
    static char name[] = "hardcopy_test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}
