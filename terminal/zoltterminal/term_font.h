// The terminal font "QV_FONT": built from freely licensed outlines by the suite's own
// generator and carried inside the program. Registered for this process only.
#pragma once

#include <QString>

// Registers the font once (later calls do nothing) and returns the family to use: "QV_FONT",
// or a monospaced fallback when it could not be registered.
QString term_font_family();
