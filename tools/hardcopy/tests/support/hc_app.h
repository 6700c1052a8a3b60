// The one QApplication of the viewer's test program (offscreen unless the environment names
// another platform).
#pragma once

class QApplication;

QApplication& hc_test_app();
