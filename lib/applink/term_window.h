// How the suite's programs recognise the console terminal's window on the link.
//
// The console terminal runs one endpoint of class TERM_WINDOW_CLASS whose title is its console
// title: "REZ Uvorirar - COM3: 9600 baud  [ASCII]", "REZ Uvorirar - QV Zolt436-D simulator
// [ASCII]" and so on. Programs that close a terminal holding a port (a file sender, a screen
// grabber) look for the port's title text and close only endpoints of this class, never another
// program whose title happens to match.
#pragma once

constexpr const char* TERM_WINDOW_CLASS = "ConsoleTerminal";
constexpr const char* TERM_TITLE_PREFIX = "REZ Uvorirar - ";
