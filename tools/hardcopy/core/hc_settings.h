// The viewer's settings: "Hardcopy.ini", section "Hardcopy", read at start and written at
// exit. Folders are kept relative to the program's directory in the file and absolute in
// memory. DoGamma and AlphaThreshold are only read (they steer the PNG reader of frame
// pictures); every other key is written back.
#pragma once

#include <string>
#include <vector>

#include "platform/platform_error.h"

// The dialog's and the preview's places are kept within what a window system takes.
struct HardcopySettings {
    int dialog_x = 100, dialog_y = 60;
    int preview_x = 550, preview_y = 60;
    std::string save_name;
    std::string save_path;  // absolute
    std::string frame_name;
    std::string frame_path;  // absolute
    std::string port_name = "manual";
    int manual_com = 1;
    int baud = 115200;
    bool baud_enabled = true;  // the port takes a baud rate (not simulators, not USB CDC ports)
    bool fast_receive = true;
    int fast_rate = 921600;
    bool use_frame = true;
    int frame_angle = 0;
    int hardcopy_angle = 0;
    int hardcopy_colour = 0;  // 0..5
    int last_width = 240, last_height = 128, last_bits = 1;
    bool halftone = true;
    int jpg_quality = 90;
    bool do_gamma = false;
    int alpha_threshold = 128;
    bool video = false;  // newest series: the video frame
    // Values of the file that cannot be used and took their defaults instead, in words for
    // the user ("FastReceive: 250000 is no baud rate of the list, 921600 is used").
    std::vector<std::string> unusable;
};

constexpr const char* HC_SETTINGS_FILE = "Hardcopy.ini";
constexpr const char* HC_SETTINGS_SECTION = "Hardcopy";

// Reads the file; missing keys and unusable values take their defaults. The rates must be
// rates of the list the suite offers; one that is not is told in `unusable`. program_dir is
// the base of the folders.
HardcopySettings hc_settings_read(const std::string& path, const std::string& program_dir);

// Writes every key but DoGamma and AlphaThreshold; false when the file could not be written
// (the old one stays), and why (when given) names the file and the reason.
bool hc_settings_write(const HardcopySettings& s, const std::string& path,
                       const std::string& program_dir, PlatformFailure* why = nullptr);
