#include "applink/app_launch.h"

#include "platform/path.h"
#include "platform/process.h"

std::string app_program_dir()
{
    std::string dir = path_program_dir();
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

bool app_launch(const std::string& program, const std::vector<std::string>& args,
                std::string* error)
{
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcStart started = proc_start(argv, path_dir_part(program), ProcMode::Detached);
    if (error)
        *error = platform_failure_text(started.failure);
    return started.ok();
}
