#include "imaging/png_read.h"

#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

#include "imaging/modbmp_file.h"
#include "imaging/png_decode.h"

namespace {

int decode(std::span<const uint8_t> file, DibImage& dib, int16_t& transparent, BgrTriple& key,
           int alpha_threshold, int gamma, PngProgram program, PngWork* work)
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
    std::optional<PngToDib> out;
    std::optional<PngDecoder> decoder;
    struct Count {
        PngWork* work;
        std::optional<PngDecoder>& decoder;
        ~Count()
        {
            if (work && decoder)
                work->inflated = decoder->inflated();
        }
    } count{work, decoder};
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
        if (!decoder) {
            out.emplace(st, program);
            decoder.emplace(st, *out);
        }
        if (work)
            ++work->attempts;
        // Image data that run out before their end leave the walk going: IDAT chunks behind
        // this IEND may still complete them, and the walk fails at the end of the file
        // otherwise. The decoder goes on where it stopped, so no data are inflated twice.
        // Broken data stay broken whatever follows.
        switch (decoder->run()) {
        case PngInflate::Starved: continue;
        case PngInflate::Broken: return 0;
        case PngInflate::Done: png_settle_gamma(st); return out->finish(dib, transparent, key);
        }
    }
}

}  // namespace

int png_decode(std::span<const uint8_t> file, DibImage& dib, int16_t& transparent, BgrTriple& key,
               int alpha_threshold, int gamma, PngProgram program, PngWork* work)
{
    // Memory running out anywhere on the way is a failure like any other.
    try {
        return decode(file, dib, transparent, key, alpha_threshold, gamma, program, work);
    } catch (const std::bad_alloc&) {
        return 0;
    } catch (const std::length_error&) {
        return 0;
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

int png_load(ImageList& list, const std::string& path, int alpha_threshold, int gamma,
             PngProgram program)
{
    dib_free(list.images[1]);
    return png_read(list.images[1], list.transparent, list.key, alpha_threshold, gamma, path,
                    program);
}
