// Instrument files from outside: both blocks with their lengths and CRCs, the compiler's view
// of the first block, the settings record with the pictures behind it (or the older layout),
// and the drawing of what such a record asks for. The input is also taken as a settings block
// on its own, so that the record's fields are reached without passing the CRC check. Texts
// are dropped before drawing (fonts are slow to open and drawn by the library, not here) and
// only small canvases are drawn.
#include <cstdint>
#include <span>

#include "instrument/ins_file.h"
#include "gaugemaker/core/ins_render.h"
#include "instrument/ins_settings.h"

namespace {

constexpr int MAX_FUZZ_CANVAS = 160;

void take(std::span<const uint8_t> block)
{
    InsSettingsIntake in = ins_settings_take(block);
    if (in.kind == InsBlockKind::OTHER)
        return;
    for (size_t i = 0; i < INS_PICTURES; ++i)
        if (in.settings.picture[i].length != int32_t(in.pictures[i].packed.size()) &&
            in.kind == InsBlockKind::CURRENT)
            __builtin_trap();
    if (ins_settings_decode(ins_settings_encode(in.settings)) != in.settings)
        __builtin_trap();
    static InstrumentModel m;
    ins_model_free(m);
    m.settings = in.settings;
    m.settings.scale_text.clear();
    m.settings.static_text.clear();
    m.pictures = std::move(in.pictures);
    if (!ins_measure(m) || m.geo.canvas_w > MAX_FUZZ_CANVAS || m.geo.canvas_h > MAX_FUZZ_CANVAS)
        return;
    DibImage quick, full;
    const int frames = ins_render_frame(m, &quick, 1, true);
    if (frames > 0 && (quick.width() != m.geo.w || quick.height() != m.geo.h))
        __builtin_trap();
    if (ins_render_frame(m, &full, frames > 1 ? 2 : 1, false) > 0 &&
        (full.width() != m.geo.w || full.height() != m.geo.h))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    ins_image_block_view(bytes);
    InstrumentFile file;
    const InsError e = ins_file_parse(bytes, file);
    if (e == InsError::NONE)
        take(file.settings_block);
    else if (!file.settings_block.empty())
        __builtin_trap();
    take(bytes);
    return 0;
}
