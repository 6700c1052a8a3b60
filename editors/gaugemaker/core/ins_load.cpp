#include "ins_load.h"

#include "imaging/picture/depth.h"
#include "imaging/formats/imgfile.h"
#include "platform/path.h"

bool ins_picture_import(InstrumentModel& m, int slot, const std::string& path, std::string* why)
{
    PictureSlot& s = m.settings.picture[size_t(slot)];
    if (path.empty()) {
        s.name.clear();
        dib_free(m.pictures[size_t(slot)]);
        s.length = s.transparent = 0;
        s.key = 0;
        return true;
    }
    // Read into a list of its own: a file that is refused leaves the slot as it was.
    ImageList list;
    // Bitmaps with fixed BGRA masks; PNG palettes of 1 bit read as 4 bits, complete tables
    // and the key colour searched from black.
    ImgfileReadOptions options;
    options.alpha_threshold = 128;
    options.gamma = 0;
    options.bmp_fixed_bgra = true;
    options.png_palette1_as_4bit = true;
    options.png_full_tables = true;
    options.key_search = KeySearch::FromBlack;
    if (const ImgStatus status = imgfile_load(list, path, 0, options); !status) {
        if (why)
            *why = status.message();
        return false;
    }
    DibImage& first = list.images[list.first];
    DibImage picture;
    if (first.empty() || !dib_to_24(first) || !dib_duplicate(first, picture)) {
        if (why)
            *why = "the picture cannot be converted";
        return false;
    }
    s.name = path_file_part(path).substr(0, INS_PICTURE_NAME_MAX);
    m.pictures[size_t(slot)] = std::move(picture);
    s.length = ins_picture_length(m.pictures[size_t(slot)]);
    s.transparent = list.transparent ? 1 : 0;
    s.key = colorref_of(list.key);
    if (slot == INS_PICTURE_FRAME && s.transparent)
        m.settings.transparent = (s.key & INS_COLOUR_BITS) | INS_TRANSPARENT_USED;
    return true;
}

void ins_picture_clear(InstrumentModel& m, int slot)
{
    ins_picture_import(m, slot, {});
}

std::string ins_old_picture_path(const std::string& stored, const std::string& instrument_path,
                                 std::string* why)
{
    const PathResult p = path_from_windows(stored);
    if (!p.ok()) {
        if (why)
            *why = platform_failure_text(p.failure);
        return {};
    }
    return path_is_absolute(p.path) ? p.path : path_join(path_dir_part(instrument_path), p.path);
}

InsLoadResult ins_model_load(InstrumentModel& m, const std::string& path)
{
    InsLoadResult r;
    InstrumentFile file;
    r.error = ins_file_read(path, file);
    if (r.error != InsError::NONE)
        return r;
    ins_model_free(m);
    m.file = std::move(file);
    InsSettingsIntake in = ins_settings_take(m.file.settings_block);
    r.kind = in.kind;
    if (in.kind != InsBlockKind::OTHER)
        m.settings = in.settings;
    if (in.kind == InsBlockKind::CURRENT)
        m.pictures = std::move(in.pictures);
    if (in.kind == InsBlockKind::OLD) {
        for (int slot : {INS_PICTURE_BACKGROUND, INS_PICTURE_FRAME}) {
            const std::string& stored = in.old_paths[size_t(slot)];
            if (stored.empty())
                continue;
            std::string& why = r.import_errors[size_t(slot)];
            r.imported[size_t(slot)] = ins_old_picture_path(stored, path, &why);
            // A picture that cannot be followed or read leaves the slot empty under its name.
            const std::string& file = r.imported[size_t(slot)];
            if (!file.empty() && ins_picture_import(m, slot, file, &why))
                continue;
            m.settings.picture[size_t(slot)].name =
                path_file_part(file.empty() ? stored : file).substr(0, INS_PICTURE_NAME_MAX);
            if (why.empty())
                why = "the picture cannot be read";
        }
    }
    for (size_t c = 0; c < INS_CIRCLES; ++c)
        m.circle_linked[c] = m.settings.circle_size[c] != 0;
    return r;
}
