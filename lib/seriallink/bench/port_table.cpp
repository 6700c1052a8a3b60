// Loading the port table and building the port list from a table with many keys: both must
// grow linearly with the table (a settings file is read in one pass).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "seriallink/port_discovery.h"
#include "seriallink/port_table.h"

namespace {

// A temporary directory holding ports.ini with `keys` entries.
struct TableDir {
    std::string dir;
    std::string file;
    explicit TableDir(long keys)
    {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "dms-bench-ports-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            abort();
        dir = tmpl;
        file = dir + "/ports.ini";
        std::ofstream out(file, std::ios::binary);
        out << "[ports]\r\n";
        for (long i = 1; i <= keys; ++i)
            out << "COM" << i << "=/dev/serial/by-id/usb-Maker_Adapter_" << i << "-if00-port0\r\n";
    }
    ~TableDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_PortTableLoad(benchmark::State& state)
{
    TableDir t(state.range(0));
    for (auto _ : state) {
        PortTable table;
        benchmark::DoNotOptimize(port_table_load(table, t.file));
        if (table.devices.size() != size_t(state.range(0)))
            state.SkipWithError("keys lost");
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PortTableLoad)
    ->Arg(1250)
    ->Arg(5000)
    ->Arg(20000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_PortListFromLargeTable(benchmark::State& state)
{
    TableDir t(state.range(0));
    PortSystem sys;
    sys.sys_root = t.dir;  // no devices below it
    sys.table_file = t.file;
    sys.use_environment = false;
    for (auto _ : state) {
        PortList list;
        benchmark::DoNotOptimize(com_build_port_list(list, sys));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PortListFromLargeTable)
    ->Arg(1250)
    ->Arg(5000)
    ->Arg(20000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
