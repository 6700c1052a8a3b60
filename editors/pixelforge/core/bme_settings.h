// The bitmap editor's settings: section [PixelForge] of PixelForge.ini beside the program.
// Every key is read at start with a literal default and written back at exit.
#pragma once

#include "common/recent_files.h"

#include <array>
#include <span>
#include <string>

struct IniFile;

constexpr const char* PF_SECTION = "PixelForge";
constexpr const char* PF_SETTINGS_FILE = "PixelForge.ini";
constexpr int PF_RECENT = 8;
constexpr int PF_RECENT_FIRST_ID = 170;

struct PixelForgeSettings {
    // WindowPos: show command, then the normal rectangle left, top, right, bottom.
    std::array<int, 5> window_pos{1, 100, 60, 550, 440};
    std::array<int, 2> colorbox_pos{100, 100};
    std::array<int, 2> multidibbox_pos{100, 100};
    std::array<int, 2> max_size{800, 800};
    int do_rle = 2;
    int do_gamma = 0;
    int alpha_threshold = 128;
    int remove_border = 4;
    std::string help_path;                // absolute in memory, relative to the program in the file
    std::string last_data_path;           // likewise
    std::array<int, 2> filter_nr{11, 1};  // Open / Save As entry, Export entry
};

// Where the main window goes from WindowPos: its top-left corner and size, the size at least
// 220 x 120. None (valid false) unless right and bottom are positive. Any numbers give a
// rectangle within the coordinates a window system takes (computed in 64 bits, clamped).
constexpr int PF_MIN_WIDTH = 220, PF_MIN_HEIGHT = 120;
struct PfWindowRect {
    bool valid = false;
    int x = 0, y = 0, width = 0, height = 0;
};
PfWindowRect pf_window_rect(const std::array<int, 5>& window_pos);

// Up to out.size() decimal numbers separated by commas; fields without a number keep their
// value.
void pf_parse_numbers(const std::string& text, std::span<int> out);

// Reads the section; the paths made absolute against program_dir; the recent entries into
// recent. A FilterNr whose first number is 10 asks for BLH files least significant bit first:
// *mirror becomes 1 then.
PixelForgeSettings pf_settings_read(const IniFile& ini, const std::string& program_dir,
                                    RecentFiles& recent, int* mirror);

// Writes every key back into ini in its order (LastDataPath only when set), paths relative to
// program_dir. A key whose text in ini the reader takes as the value held now keeps that text
// byte for byte: a place of a window that never opened stays as it was stored.
void pf_settings_write(IniFile& ini, const PixelForgeSettings& s, const std::string& program_dir,
                       const RecentFiles& recent);
