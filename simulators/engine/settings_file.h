// The simulator's settings (its own section of the shared "simulator.ini") and its memory
// image file ("<model>.bin").
//
// Each simulator owns the section named after its model. Writing locks the settings file,
// reads it afresh and replaces only the keys of the own section, so several simulators
// that end together never lose each other's sections. The image file is written only when
// the module was programmed, and then through a temporary file: a failed write keeps the
// old image and is reported.
#pragma once

#include <string>

#include "engine/flash_image.h"
#include "platform/path.h"
#include "engine/model_table.h"

constexpr const char* SIM_SETTINGS_FILE = "simulator.ini";

struct SimSettings {
    long com = 0;  // COM port 1..8, 0 = none ("none" in the file)
    long baud = 9600;
    long protocol = 1;  // Zolt436-D: small protocol on the COM port
    long adr = 7;       // Zolt436-D: own RS-485 address (read only)
    long beep = 0;
    long xpos = 100, ypos = 60;
    long zoom = 1;
    long ontop = 0;
    long iopvisible = 0, iopx = 0, iopy = 0;
    long kbvisible = 0, kbx = 0, kby = 0;
    long ainvisible = 0, ainx = 0, ainy = 0;
    long lcdvisible = 0, lcdx = 0, lcdy = 0;
    long view90 = 0;
    long show_window = 1;
    long viewlom = 0;
    long vlctyp = 1, vlcpol = 1, vlcbl = 0;
    long custx = 0, custy = 0;
    long mem_kb = 32;  // read only
};

// The defaults of a model (what a missing key gives).
SimSettings sim_settings_defaults(const ModelRow& row);

// Reads the model's section of the settings file at path (missing file or section: the
// defaults), then applies the ranges: a port outside 1..8 is none, a zoom outside the
// model's range is 1, the Zolt436-D's memKB is 32 or 64, other memKB values are limited
// to the image size the engine allocates, and the windows' places are kept within what a
// window system takes.
SimSettings sim_settings_read(const ModelRow& row, const std::string& path);

// Writes the model's keys (all but "adr" and "memKB") into its section of the file at path,
// under a lock and without touching other sections; a key whose text the reader takes as the
// value written keeps that text byte for byte (a place of a panel or dialog that never opened
// stays as it was stored). False, with error, when it failed.
bool sim_settings_write(const ModelRow& row, const SimSettings& s, const std::string& path,
                        std::string* error = nullptr);

// The image file's name: the model name with ".bin".
std::string sim_image_file_name(const ModelRow& row);

// Where the programs keep the settings file: beside the programs when that directory can be
// written, else in the user's settings directory.
std::string sim_settings_path();
// The same with the line to show when the file beside the programs could not be used.
SettingsPlace sim_settings_place();

// Where the image file is read from and written to, whatever became of the settings file: it
// is written beside the programs (program_dir; empty: path_program_dir()) when that directory
// can be written and nothing else stands there (a folder, a pipe, a file that cannot be
// written), else in the user's settings directory (made when missing). It is read from there
// when it exists, else from the other of the two places (an image beside programs that cannot
// take it back is read there and written to the user's directory after an upload); where
// neither holds one, the module starts empty (the demonstration programs it). Where there is no
// home folder either (no HOME, and none in the user database), nothing is written ("") and the
// note says so.
struct SimImagePlace {
    std::string read;
    std::string write;
    std::string note;  // one line the simulator shows at start ("" when all went as usual)
};
SimImagePlace sim_image_place(const ModelRow& row, const std::string& program_dir = "");

struct SimModule;
// Hands the settings the firmware uses to the module: the host link's rate (restored at
// every power-on) and the Zolt436-D's RS-485 address.
void sim_settings_apply(SimModule& m, const SimSettings& s);

// The image size the settings give, before the file is looked at.
uint32_t sim_image_base_size(const ModelRow& row, const SimSettings& s);

enum class ImageLoad {
    LOADED,   // the file was read into the image
    MISSING,  // no file: the image is all 0xFF (start the demonstration stream)
    FAILED,   // the file exists but could not be read: the image is all 0xFF, error says why
};

// Sizes the image from the settings and the file (Zolt436-D: 32 or 64 KB, a longer file's
// tail ignored; the others: the larger of memKB and the file, at most FLASH_MAX_BYTES) and
// reads the file into it.
ImageLoad sim_image_load(const ModelRow& row, const SimSettings& s, const std::string& path,
                         FlashImage& image, std::string* error = nullptr);

// Writes the image back when it was programmed (changed); an unchanged image leaves the
// file and its time alone. False, with error, when the write failed (the old file stays).
bool sim_image_save(const std::string& path, const FlashImage& image, std::string* error = nullptr);
