// Desktop services the window uses: the beep and the clipboard. Kept apart from the
// engine's headers, because the application headers of Qt bring the X11 display type,
// whose name the engine's display record also has.
#pragma once

class QImage;

void shell_beep();
// Puts a copy of the picture on the clipboard; false when there is no clipboard.
bool shell_copy_image(const QImage& image);

// The program's QApplication, made when there is none yet (benchmarks and tools that draw
// widgets without a main of their own).
void shell_ensure_app();
