// A compile (or a direct programming) of a Zolt or LOM series compiler with the programmer on
// a pseudo-terminal (the compiler's COM3). A test sets the profile and programmer it runs.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frontend/compile_driver.h"
#include "frontend/prog_upload.h"
#include "golden.h"
#include "support/prog_fake_module.h"
#include "frontend/prog_profile.h"

// The long identification answer of a module row.
inline Bytes ident_of(int row)
{
    return fake_ident_of_row(row);
}

inline std::string read_file(const std::string& path)
{
    return golden_read_file(path);
}

inline Bytes bytes_of(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

struct ProgRun {
    const CompilerProfile* profile = nullptr;
    const ProgrammerProfile* programmer = nullptr;
    TempDir work;
    PtyPair pty;
    PtyTempDir ports;
    CapturedHost host;
    PortConfig port;
    ProgTiming timing = prog_test_timing();
    int progress_terminal = 0;
    std::unique_ptr<CompileContext> ctx;

    void fresh()
    {
        host.console.clear();
        host.editor.clear();
        port = prog_test_port(programmer->link, pty, ports);
        HostIO io = host.io(work.path);
        io.prog_port = &port;
        io.prog_timing = &timing;
        io.progress_terminal = progress_terminal;
        ctx = std::make_unique<CompileContext>(*profile, std::move(io));
    }
    int compile(const std::vector<std::string>& args)
    {
        fresh();
        return compiler_run(*ctx, args);
    }
    void source(const std::string& name, const std::string& text)
    {
        golden_write_file(work.path + "/" + name, text);
    }
    // The Zolt418-C demo project of examples/, with extra lines at its end, as demo.lmc.
    void demo(const std::string& extra)
    {
        namespace fs = std::filesystem;
        const fs::path examples = fs::path(DMS_TEST_DATA_DIR) / "../../examples/zolt";
        fs::copy(examples, work.path, fs::copy_options::recursive);
        const std::string text = read_file(work.path + "/demo418.lmc");
        source("demo.lmc", text + "\r\n" + extra);
    }
};
