// Settings section and image file of a simulator.
#include "engine/settings_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/file_io.h"
#include "platform/ini.h"
#include "platform/path.h"
#include "platform/window_place.h"
#include "engine/sim_module.h"

namespace {

// Which models read a key: their settings groups (model_table.h).
enum : unsigned {
    Z = SIM_SETTINGS_ZOLT,
    E = SIM_SETTINGS_LOM450,
    K = SIM_SETTINGS_LOM450K,
    D = SIM_SETTINGS_LOM436,
    ALL = Z | E | K | D
};

struct KeyRow {
    const char* key;
    long SimSettings::*field;
    unsigned lineages;
    bool written;
};

// Keys in the order they are read and written.
constexpr KeyRow KEYS[] = {
    {"com", &SimSettings::com, ALL, true},
    {"baud", &SimSettings::baud, ALL, true},
    {"protocol", &SimSettings::protocol, Z, true},
    {"adr", &SimSettings::adr, Z, false},
    {"beep", &SimSettings::beep, ALL, true},
    {"xpos", &SimSettings::xpos, ALL, true},
    {"ypos", &SimSettings::ypos, ALL, true},
    {"zoom", &SimSettings::zoom, ALL, true},
    {"ontop", &SimSettings::ontop, ALL, true},
    {"iopvisible", &SimSettings::iopvisible, ALL, true},
    {"iopx", &SimSettings::iopx, ALL, true},
    {"iopy", &SimSettings::iopy, ALL, true},
    {"kbvisible", &SimSettings::kbvisible, E | K | D, true},
    {"kbx", &SimSettings::kbx, E | K | D, true},
    {"kby", &SimSettings::kby, E | K | D, true},
    {"ainvisible", &SimSettings::ainvisible, K, true},
    {"ainx", &SimSettings::ainx, K, true},
    {"ainy", &SimSettings::ainy, K, true},
    {"lcdvisible", &SimSettings::lcdvisible, E | K, true},
    {"lcdx", &SimSettings::lcdx, E | K, true},
    {"lcdy", &SimSettings::lcdy, E | K, true},
    {"View90", &SimSettings::view90, Z, true},
    {"ShowWindow", &SimSettings::show_window, Z, true},
    {"viewlom", &SimSettings::viewlom, Z | E | D, true},
    {"vlctyp", &SimSettings::vlctyp, Z | E | D, true},
    {"vlcpol", &SimSettings::vlcpol, Z | E | D, true},
    {"vlcbl", &SimSettings::vlcbl, Z | E | D, true},
    {"custx", &SimSettings::custx, Z | E | D, true},
    {"custy", &SimSettings::custy, Z | E | D, true},
    {"memKB", &SimSettings::mem_kb, ALL, false},
};

constexpr long MAX_MEM_KB = long(FLASH_MAX_BYTES / 1024u);

// Holds an exclusive lock on "<path>.lock" for its lifetime (best effort: without a lock
// file the write still goes through its temporary file).
class FileLock {
public:
    explicit FileLock(const std::string& path)
    {
        fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FileLock()
    {
        if (fd_ >= 0)
            ::close(fd_);  // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
};

// What a key of the model's section gives as read: its number (a value that is no number
// leaves the start value: 0, 9600 for the rate; a missing key the model's default), within
// the key's range.
long stored_value(const ModelRow& row, const KeyRow& k, const IniFile& ini)
{
    const SimSettings defaults = sim_settings_defaults(row);
    const std::string text =
        ini_get_string(ini, row.name, k.key, std::to_string(defaults.*k.field));
    int number = 0;
    long v = ini_parse_int(text, &number) ? number : (k.field == &SimSettings::baud ? 9600 : 0);
    // Places within what a window system takes (brought onto the screen when used).
    for (long SimSettings::*place :
         {&SimSettings::xpos, &SimSettings::ypos, &SimSettings::iopx, &SimSettings::iopy,
          &SimSettings::kbx, &SimSettings::kby, &SimSettings::ainx, &SimSettings::ainy,
          &SimSettings::lcdx, &SimSettings::lcdy, &SimSettings::custx, &SimSettings::custy})
        if (k.field == place)
            v = window_coord(v);
    if (k.field == &SimSettings::com && (v < 1 || v > 8))
        v = 0;
    if (k.field == &SimSettings::zoom && (v < 1 || v > row.zoom_max))
        v = 1;
    if (k.field == &SimSettings::mem_kb) {
        if (row.image_32_or_64)
            v = v == 64 ? 64 : 32;
        else if (v < 1)
            v = row.mem_kb_default;
        v = std::min(v, MAX_MEM_KB);
    }
    return v;
}

}  // namespace

SimSettings sim_settings_defaults(const ModelRow& row)
{
    SimSettings s;
    s.baud = row.baud_default;
    s.mem_kb = row.mem_kb_default;
    if (row.id == SIM_LOM422_C)
        s.vlcbl = 2;
    return s;
}

SimSettings sim_settings_read(const ModelRow& row, const std::string& path)
{
    SimSettings s = sim_settings_defaults(row);
    IniFile ini;
    ini_load(ini, path);  // a missing or unreadable file gives the defaults
    for (const KeyRow& k : KEYS)
        if (k.lineages & row.settings_group)
            s.*k.field = stored_value(row, k, ini);
    return s;
}

bool sim_settings_write(const ModelRow& row, const SimSettings& s, const std::string& path,
                        std::string* error)
{
    FileLock lock(path);
    IniFile ini;
    if (!ini_load(ini, path)) {
        if (error)
            *error = platform_failure_text(ini.failure);
        return false;
    }
    ini.path = path;
    const unsigned bit = row.settings_group;
    for (const KeyRow& k : KEYS) {
        if (!(k.lineages & bit) || !k.written)
            continue;
        long v = s.*k.field;
        if (k.field == &SimSettings::xpos || k.field == &SimSettings::ypos)
            v = std::max(v, 0L);  // a window partly off the screen comes back at 0
        // A value the file already gives as read keeps its text byte for byte: the place of a
        // panel or dialog that never opened stays as it was stored.
        if (ini_has_key(ini, row.name, k.key) && stored_value(row, k, ini) == v)
            continue;
        if (k.field == &SimSettings::com && v == 0)
            ini_set_string(ini, row.name, k.key, "none");
        else
            ini_set_int(ini, row.name, k.key, v);
    }
    if (!ini_save(ini)) {
        if (error)
            *error = platform_failure_text(ini.failure);
        return false;
    }
    return true;
}

std::string sim_image_file_name(const ModelRow& row)
{
    return std::string(row.name) + ".bin";
}

SettingsPlace sim_settings_place()
{
    return path_settings_file(SIM_SETTINGS_FILE);
}

std::string sim_settings_path()
{
    return sim_settings_place().path;
}

namespace {

bool regular_file(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool nothing_at(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

}  // namespace

SimImagePlace sim_image_place(const ModelRow& row, const std::string& program_dir)
{
    const std::string dir = program_dir.empty() ? path_program_dir() : program_dir;
    const std::string beside = path_join(dir, sim_image_file_name(row));
    // Without a home folder there is no user's folder: the image is kept beside the program or
    // nowhere, never in the folder the simulator happens to be started in.
    const std::string config = path_config_dir();
    const std::string mine =
        config.empty() ? std::string() : path_join(config, sim_image_file_name(row));
    SimImagePlace place;
    if (::access(dir.c_str(), W_OK | X_OK) == 0 &&
        (nothing_at(beside) || (regular_file(beside) && ::access(beside.c_str(), W_OK) == 0))) {
        place.write = beside;
    } else if (!mine.empty()) {
        place.write = mine;
        std::error_code ignored;
        std::filesystem::create_directories(config, ignored);
    } else {
        place.note = beside +
                     " cannot be written and no home folder is known to keep the image in: an "
                     "upload is not kept";
    }
    place.read = place.write;
    for (const std::string& other : {beside, mine})
        if (!other.empty() && !regular_file(place.read) && regular_file(other))
            place.read = other;
    return place;
}

void sim_settings_apply(SimModule& m, const SimSettings& s)
{
    m.settings_baud = int(s.baud);
    m.baud = int(s.baud);
    m.rs485_address = uint8_t(s.adr);
}

uint32_t sim_image_base_size(const ModelRow& row, const SimSettings& s)
{
    if (row.image_32_or_64)
        return s.mem_kb == 64 ? 65536u : 32768u;
    return uint32_t(std::clamp(s.mem_kb, 1L, MAX_MEM_KB)) * 1024u;
}

ImageLoad sim_image_load(const ModelRow& row, const SimSettings& s, const std::string& path,
                         FlashImage& image, std::string* error)
{
    const uint32_t base = sim_image_base_size(row, s);
    flash_reset(image, base);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT)
        return ImageLoad::MISSING;
    std::ifstream in;
    if (S_ISREG(st.st_mode))
        in.open(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot read " + path;
        return ImageLoad::FAILED;
    }
    const uint64_t length = uint64_t(st.st_size);
    // The data-flash and LOM436 images grow to a longer file (up to the engine's limit).
    uint32_t size = base;
    if (!row.image_32_or_64)
        size = uint32_t(std::min<uint64_t>(std::max<uint64_t>(size, length), FLASH_MAX_BYTES));
    flash_reset(image, size);
    const uint64_t take = std::min<uint64_t>(length, size);
    if (!in.read(reinterpret_cast<char*>(image.bytes.data()), std::streamsize(take))) {
        flash_reset(image, base);
        if (error)
            *error = "cannot read " + path;
        return ImageLoad::FAILED;
    }
    return ImageLoad::LOADED;
}

bool sim_image_save(const std::string& path, const FlashImage& image, std::string* error)
{
    if (!image.changed)
        return true;
    if (path.empty()) {
        if (error)
            *error = "the upload is not kept: there is no place for the image";
        return false;
    }
    PlatformFailure why;
    const bool written = file_write_replace(path, image.bytes, &why);
    if (error)
        *error = platform_failure_text(why);
    return written;
}
