#include "imaging/codecs/png_read.h"

#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

#include "imaging/codecs/png_decode.h"
#include "imaging/picture/modbmp_file.h"

namespace {

ImgStatus decode(std::span<const uint8_t> file, DibImage& dib, int16_t& transparent, BgrTriple& key,
                 const PngReadOptions& options, PngWork* work)
{
    if (file.size() < 8 || std::memcmp(file.data(), PNG_SIGNATURE, 8) != 0)
        return ImgError::NOT_FORMAT;
    PngState st;
    st.alpha_threshold = options.alpha_threshold;
    st.gamma_switch = options.gamma != 0;
    st.limits = options.limits;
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
        if (ImgStatus s = png_read_chunk(file, pos, chunk); !s)
            return s;
        if (chunk.type != PNG_IEND) {
            if (ImgStatus s = png_take_chunk(st, chunk); !s)
                return s;
            continue;
        }
        if (st.idat.empty())
            continue;
        if (!decoder) {
            // The picture is made only when the file holds enough compressed data to fill it:
            // what was collected and whatever IDAT chunks may still follow. A small file
            // claiming a huge picture costs neither memory nor time.
            uint64_t compressed = file.size() - pos;
            for (const auto& part : st.idat)
                compressed += part.size();
            if (png_filtered_bytes(st) > png_inflate_bound(compressed))
                return {ImgError::TRUNCATED, "the image data are too short for the picture"};
            out.emplace(st, options);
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
        case PngInflate::Broken:
            if (ImgStatus s = out->started(); !s)
                return s;
            return {ImgError::CORRUPT, "broken image data"};
        case PngInflate::Ended:
            return {ImgError::TRUNCATED, "the image data end before the last row"};
        case PngInflate::Done: png_settle_gamma(st); return out->finish(dib, transparent, key);
        }
    }
}

}  // namespace

ImgStatus png_decode(std::span<const uint8_t> file, DibImage& dib, int16_t& transparent,
                     BgrTriple& key, const PngReadOptions& options, PngWork* work)
{
    // Memory running out anywhere on the way is a failure like any other.
    try {
        return decode(file, dib, transparent, key, options, work);
    } catch (const std::bad_alloc&) {
        return ImgError::NO_MEMORY;
    } catch (const std::length_error&) {
        return ImgError::NO_MEMORY;
    }
}

ImgStatus png_read(DibImage& dib, int16_t& transparent, BgrTriple& key,
                   const PngReadOptions& options, const std::string& path)
{
    std::vector<uint8_t> file;
    if (ImgStatus s = modbmp_read_file(path, file); !s)
        return s;
    return png_decode(file, dib, transparent, key, options);
}

ImgStatus png_load(ImageList& list, const std::string& path, const PngReadOptions& options)
{
    dib_free(list.images[1]);
    return png_read(list.images[1], list.transparent, list.key, options, path);
}
