// A compile that programs over a pseudo-terminal (its COM3) with short waits, in a fresh
// folder: for the programming tests of this folder's compilers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frontend/compile_driver.h"
#include "golden.h"
#include "prog_fake_module.h"

struct ProgCompileRun {
    ProgCompileRun(const CompilerProfile& compiler, const ProgrammerProfile& programmer)
        : compiler(compiler), programmer(programmer)
    {
    }

    const CompilerProfile& compiler;
    const ProgrammerProfile& programmer;
    TempDir work;
    PtyPair pty;
    PtyTempDir ports;
    CapturedHost host;
    PortConfig port;
    ProgTiming timing = prog_test_timing();
    std::unique_ptr<CompileContext> ctx;

    // Runs the compiler with args in the folder; the console text is host.console.
    int compile(const std::vector<std::string>& args)
    {
        host.console.clear();
        port = prog_test_port(programmer.link, pty, ports);
        HostIO io = host.io(work.path);
        io.prog_port = &port;
        io.prog_timing = &timing;
        io.progress_terminal = 0;
        ctx = std::make_unique<CompileContext>(compiler, std::move(io));
        return compiler_run(*ctx, args);
    }
    void write(const std::string& name, const std::string& data)
    {
        golden_write_file(work.path + "/" + name, data);
    }
    std::string file(const std::string& name) { return golden_read_file(work.path + "/" + name); }
};
