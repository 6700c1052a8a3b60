// Names from a source made into paths: the Windows form read as a Linux one, completion
// against the include frame's search path and directory, and the case-blind look-up over a
// small folder tree ("Lib/Common.LMI", "sub/Inner.lmi", "Data/x/Y.bin"). The input's first
// line is the name, the second the include frame's search path (PATH).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "frontend/compile_context.h"
#include "frontend/source_names.h"
#include "platform/path.h"
#include "fuzz_folder.h"
#include "fuzz/fuzz_profile.h"

namespace fs = std::filesystem;

namespace {

const std::string& tree()
{
    static const FuzzFolder folder("dms-fuzz-paths");
    static const bool made = [] {
        const fs::path d = folder.path;
        for (const char* name : {"Lib/Common.LMI", "sub/Inner.lmi", "Data/x/Y.bin", "main.zmc"}) {
            fs::create_directories((d / name).parent_path());
            std::ofstream(d / name) << "x";
        }
        return true;
    }();
    (void)made;
    return folder.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t eol = text.find('\n');
    const std::string name = text.substr(0, eol);
    const std::string search = eol == std::string::npos ? std::string() : text.substr(eol + 1);

    const std::string root = tree();
    const std::string path = source_name_to_path(name);
    source_directory_of(path);
    path_full(path, root);
    path_find_case(path_join(root, path));
    path_find_output(path_join(root, path));
    path_resolve(name, root);

    HostIO io;
    io.work_dir = root;
    CompileContext ctx(fuzz_profile(), std::move(io));
    IncludeFrame frame;
    frame.path = source_name_to_path(search.substr(0, 255));
    frame.directory = root + "/sub/";
    ctx.frames.push_back(frame);
    ctx.level = 0;
    std::string full = name;
    if (source_full_path(ctx, full))
        path_find_case(full);
    ctx.level = -1;
    return 0;
}
