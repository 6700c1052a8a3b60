// A fresh compile state.
#include "frontend/compile_context.h"

#include "frontend/compiler_profile.h"
#include "frontend/expr_context.h"

// The profile is kept by reference and must outlive the context. A profile without a row function
// gives an empty module list.
CompileContext::CompileContext(const CompilerProfile& p, HostIO host)
    : profile(p), io(std::move(host)),
      modules(p.module_rows ? p.module_rows() : std::vector<ModuleInfo>{}), image(p)
{
    frames.reserve(size_t(p.include_depth));
    if (p.default_module_row >= 0 && size_t(p.default_module_row) < modules.size())
        module_row = p.default_module_row;
    // Needs the row chosen just above: a build with a default module starts appending at that
    // module's data start.
    if (module_row >= 0 && p.data_start)
        image.length = p.data_start(module_row);
}

CompileContext::~CompileContext()
{
    context_close_files(*this);
}

std::string context_model_name(const CompileContext& ctx)
{
    // Without a valid row the name is empty, even if a step has set model_name.
    if (ctx.module_row < 0 || size_t(ctx.module_row) >= ctx.modules.size())
        return {};
    if (!ctx.model_name.empty())
        return ctx.model_name;
    return std::string(module_name(ctx.modules[size_t(ctx.module_row)]));
}

void context_close_files(CompileContext& ctx)
{
    for (IncludeFrame& f : ctx.frames) {
        if (f.handle)
            std::fclose(f.handle);
        // Cleared handles make a second call harmless: finish_run closes the files and the
        // destructor does so again.
        f.handle = nullptr;
    }
    ctx.level = -1;
    if (ctx.log)
        std::fclose(ctx.log);
    ctx.log = nullptr;
}
