// Feeds arbitrary bytes to the settings-file reader and checks what must always hold: an
// unchanged file comes back byte for byte, and a value that was set reads back as set while
// the other sections stay listed.
#include "platform/ini.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    IniFile ini;
    ini_parse(ini, bytes);
    if (ini_serialize(ini) != bytes)
        std::abort();

    std::vector<std::string> sections = ini_section_names(ini);
    for (const std::string& s : sections) {
        for (const auto& [key, value] : ini_section_entries(ini, s)) {
            (void)ini_get_string(ini, s, key, "");
            (void)ini_get_int(ini, s, key, 0);
        }
    }

    // Use the file's own first section and key when there are any, so edits hit real lines.
    std::string section = sections.empty() || sections[0].empty() ? "Fuzz" : sections[0];
    std::string key = "key";
    if (!sections.empty()) {
        auto entries = ini_section_entries(ini, section);
        if (!entries.empty())
            key = entries[0].first;
    }
    const std::string value = "a\\b,c;d=e#f";
    if (ini_set_string(ini, section, key, value)) {
        IniFile again;
        ini_parse(again, ini_serialize(ini));
        if (ini_get_string(again, section, key, "") != value)
            std::abort();
        if (ini_section_names(again).size() < sections.size())
            std::abort();
    }
    return 0;
}
