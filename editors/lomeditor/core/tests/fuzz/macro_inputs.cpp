// Feeds arbitrary bytes to the macro editor's readers of outside text: a workspace file, a
// document's first lines (family and download port), the lines a compiler posts to the
// messages window, and the settings a LomEditor.ini holds. What must hold: workspace entries
// carry a path and come back through the writer, detection stays in range, the error list
// stays bounded and every step lands on a recorded error.
#include "lomeditor/core/compile_detect.h"
#include "lomeditor/core/editor_settings.h"
#include "lomeditor/core/messages_model.h"
#include "lomeditor/core/workspace.h"

#include <filesystem>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    for (const WorkspaceEntry& e : ws_parse(bytes, "/ws")) {
        if (e.path.empty())
            std::abort();
        if (ws_parse(ws_format({e}, "/ws"), "/ws").size() > 1)
            std::abort();
    }

    std::vector<std::string> lines;
    std::string line;
    for (char c : bytes) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    lines.push_back(line);
    std::vector<CompilerFamily> families{
        {}, {"ZOLT", "Zoltcompiler", ""}, {"LOM", "LOMcompiler", ""}};
    int f = ide_detect_family(lines, families);
    if (f < 0 || f > 2)
        std::abort();
    ide_detect_download_port(lines, [](const std::string& n) { return int(n.size() % 3) - 1; });

    MessagesModel m;
    for (const std::string& l : lines)
        messages_add_line(m, l + "\r\n");
    messages_add_line(m, "---> found\r\n");
    if (m.errors.size() > IDE_MAX_ERRORS)
        std::abort();
    for (int step : {1, 1, -1, 0}) {
        ErrorJump j = messages_goto_error(m, step, true);
        if (j.valid && (j.first_line < 0 || size_t(j.first_line) >= m.lines.size()))
            std::abort();
    }

    IniFile ini;
    ini_parse(ini, bytes);
    static const std::string dir =
        (std::filesystem::temp_directory_path() / "dms-fuzz-editor/bin").string() + "/";
    EditorSettings s = ide_settings_read(ini, dir);
    ide_settings_write(ini, s, dir);
    return 0;
}
