/*
 * Turns a model into an instrument file in steps that must run in this order: render every frame
 * into the model's frame list, convert that list into the image block, build the settings block,
 * write both. The steps share the model: frame_list carries the pixels and m.file collects the
 * finished blocks. The conversion changes the frames in place, so they are dropped at the end
 * whether or not the save succeeded.
 */
#include "ins_save.h"

#include <cstdio>

#include "imaging/picture/byteio.h"
#include "imaging/formats/i16_block.h"
#include "imaging/picture/imglist_ops.h"
#include "ins_geometry.h"
#include "ins_module.h"
#include "ins_render.h"
#include "platform/path.h"

namespace {

void tell(const InsSaveProgress& progress, const std::string& text, int position, int maximum)
{
    if (progress)
        progress(text, position, maximum);
}

}  // namespace

InsError ins_render_all(InstrumentModel& m, const InsSaveProgress& progress)
{
    // Frames are kept once drawn, so ones left from earlier settings would otherwise end up in the
    // file.
    ins_frames_clear(m);
    // Frame 0 goes first because it runs the measuring pass and so yields the N that bounds the
    // loop.
    const int frames = ins_render_frame(m, nullptr, 0, false);
    if (frames == 0)
        return InsError::RENDER;
    for (int i = 1; i <= frames; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "Calculate Image %d/%d", i, frames);
        // The last position is left for the file write in ins_save: with N = 7 the frames report 1
        // to 7 of 8.
        tell(progress, text, i, frames + 1);
        if (ins_render_frame(m, nullptr, i, false) == 0)
            return InsError::RENDER;
    }
    return InsError::NONE;
}

InsError ins_build_image_block(InstrumentModel& m)
{
    EncodedBlock block;
    for (DibImage& frame : m.frame_list.images)
        if (!frame.empty() && !ins_module_colours(frame))
            return InsError::ENCODE;
    if (!imglist_frame_delta(m.frame_list, KeySearch::FromBlack) ||
        !i16_encode(m.frame_list, block, RLE_ALWAYS))
        return InsError::ENCODE;
    const InstrumentSettings& s = m.settings;
    const InsGeometry& g = m.geo;
    const int fields[InstrumentImageBlock::FIELD_COUNT] = {
        g.rp_x,         g.rp_y,      ins_math_angle(s.angle_begin), ins_math_angle(s.angle_end),
        s.length_begin, s.length_end};
    for (int i = 0; i < InstrumentImageBlock::FIELD_COUNT; ++i)
        put_le16(block.data.data() + InstrumentImageBlock::FIELDS_OFFSET + 2 * i,
                 uint32_t(fields[i]));
    // Set only after everything succeeded; an earlier return leaves the previous block in place.
    m.file.image_block = std::move(block.data);
    return InsError::NONE;
}

void ins_build_settings_block(InstrumentModel& m)
{
    InstrumentSettings& s = m.settings;
    for (size_t c = 0; c < INS_CIRCLES; ++c) {
        if (s.circle_size[c] < 0)
            s.circle_size[c] = 0;
        m.circle_linked[c] = false;
    }
    for (size_t i = 0; i < INS_PICTURES; ++i)
        s.picture[i].length = ins_picture_length(m.pictures[i]);
    // Encoded only now, because the record carries the radii and picture lengths corrected above.
    const auto record = ins_settings_encode(s);
    std::vector<uint8_t>& out = m.file.settings_block;
    out.assign(record.begin(), record.end());
    // The bytes follow in slot order without separators; the lengths in the record tell them
    // apart.
    for (const DibImage& picture : m.pictures)
        out.insert(out.end(), picture.packed.begin(), picture.packed.end());
}

InsError ins_save(InstrumentModel& m, const std::string& path, const InsSaveProgress& progress,
                  std::string* why)
{
    InsError e = ins_render_all(m, progress);
    if (e == InsError::NONE) {
        tell(progress, "Save File: " + path_file_part(path), m.geo.frames + 1, m.geo.frames + 1);
        e = ins_build_image_block(m);
    }
    if (e == InsError::NONE) {
        ins_build_settings_block(m);
        e = ins_file_write(path, m.file, why);
    }
    ins_frames_clear(m);
    return e;
}
