// Upload files as the programmer reads them back: header facts and the model's row.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "seriallink/module_table.h"
#include "frontend/prog_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<ModuleInfo> rows =
        module_table(ModuleTableShape{.first_rows = MODULE_GRYFON34_R + 1});
    static constexpr std::array<uint8_t, 8> close = {0x1B, '&', 'E', 0, 0, 0, 0, 'J'};
    ProgFileFacts facts;
    if (prog_read_facts(std::span(data, size), close, facts))
        prog_model_row(rows, facts.model);
    return 0;
}
