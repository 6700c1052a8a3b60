#include "imaging/png_read.h"

#include <cstring>
#include <vector>

#include "imaging/modbmp_file.h"
#include "imaging/png_decode.h"

int png_decode(std::span<const uint8_t> file, DibImage& dib, int16_t& transparent, BgrTriple& key,
               int alpha_threshold, int gamma, PngProgram program)
{
    if (file.size() < 8 || std::memcmp(file.data(), PNG_SIGNATURE, 8) != 0)
        return 0;
    if (program == PngProgram::GaugeMaker) {
        alpha_threshold = 128;
        gamma = 0;
    }
    PngState st;
    st.alpha_threshold = alpha_threshold;
    st.gamma_switch = gamma != 0;
    for (int i = 0; i < 256; ++i)
        st.gamma[size_t(i)] = uint8_t(i);
    uint64_t pos = 8;
    for (;;) {
        PngChunk chunk;
        if (!png_read_chunk(file, pos, chunk))
            return 0;
        if (chunk.type != PNG_IEND) {
            if (png_take_chunk(st, chunk) == PngStep::Refused)
                return 0;
            continue;
        }
        if (st.idat.empty())
            continue;
        // An image that does not inflate leaves the walk going: later chunks may still
        // complete it, and the walk fails at the end of the file otherwise.
        PngToDib out(st, program);
        if (!out.begin())
            return 0;
        if (!png_decode_rows(st, out))
            continue;
        return out.finish(dib, transparent, key);
    }
}

int png_read(DibImage& dib, int16_t& transparent, BgrTriple& key, int alpha_threshold, int gamma,
             const std::string& path, PngProgram program)
{
    std::vector<uint8_t> file;
    if (!modbmp_read_file(path, file))
        return 0;
    return png_decode(file, dib, transparent, key, alpha_threshold, gamma, program);
}

int png_load(ImageList& list, const std::string& path, int alpha_threshold, int gamma, PngProgram program)
{
    dib_free(list.images[1]);
    return png_read(list.images[1], list.transparent, list.key, alpha_threshold, gamma, path, program);
}
