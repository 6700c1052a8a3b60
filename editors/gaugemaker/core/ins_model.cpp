/*
 * Releases what a model holds; ins_frames_clear moves the frame pictures to the spare list, where
 * the next render finds their blocks.
 */
#include "ins_model.h"

void ins_model_free(InstrumentModel& m)
{
    for (size_t i = 0; i < INS_PICTURES; ++i) {
        dib_free(m.pictures[i]);
        PictureSlot& slot = m.settings.picture[i];
        slot.length = slot.transparent = 0;
        slot.key = 0;
    }
    ins_frames_clear(m);
    ins_file_free(m.file);
    // Has to follow ins_frames_clear, which has just filled surfaces.spare: this drops those
    // blocks too.
    m.surfaces = InsSurfaces{};
    m.geo.frames = 0;
}

void ins_frames_clear(InstrumentModel& m)
{
    for (DibImage& frame : m.frame_list.images)
        if (!frame.empty())
            m.surfaces.spare.push_back(std::move(frame));
    imglist_free(m.frame_list);
    dib_free(m.base_layer);
    dib_free(m.rp_layer);
    dib_free(m.frame_layer);
}

int32_t ins_picture_length(const DibImage& picture)
{
    return int32_t(picture.packed.size());
}
