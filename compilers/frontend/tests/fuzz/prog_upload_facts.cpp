// Upload files as the programmer reads them back: header facts in each head form, the model's
// row and the image the records write.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "seriallink/module_table.h"
#include "frontend/prog_file.h"

// Feeds arbitrary bytes to the readers of upload files. The facts are read once for each head
// form, and where that succeeds the model found is looked up in the module rows; the image is then
// built from the same bytes, whatever the heads gave. Results are dropped, so only a crash or a
// sanitizer report can show a fault.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<ModuleInfo> rows =
        module_table(ModuleTableShape{.first_rows = MODULE_GRYFON34_R + 1});
    static constexpr std::array<uint8_t, 8> close = {0x1B, '&', 'E', 0, 0, 0, 0, 'J'};
    static constexpr std::array<ProgHead, 3> heads = {
        ProgHead{},
        ProgHead{.marker = "program ", .scan = 250, .two_areas = true},
        ProgHead{.marker = "program\r\n", .scan = 200, .touch_block = true},
    };
    static constexpr std::array<ProgArea, 3> areas = {
        ProgArea{.letter = 'D', .address_bytes = 3},
        ProgArea{.letter = 'O', .address_bytes = 2},
        ProgArea{.letter = 'E', .address_bytes = 2, .unit = 4, .base = 6144},
    };
    const std::span<const uint8_t> file(data, size);
    for (const ProgHead& head : heads) {
        // New for each head form, so that nothing a failed read left behind reaches the next one.
        ProgFileFacts facts;
        if (prog_read_facts(file, close, facts, head))
            prog_model_row(rows, facts.model);
    }
    prog_image_of(file, areas, 1 << 20);
    return 0;
}
