// JPEG reading as a program runs it, for timing whole processes from outside: one process
// decodes a set of files with our reader, another the same files with libjpeg-turbo's own
// API (jpeg_peer.h), each file into a fresh picture. The ratio of the two processes' times is
// ours / libjpeg-turbo on that set.
//
//   bench_jpeg_files make DIR                    writes the sample files, a folder per class
//   bench_jpeg_files ours|libjpeg [-r N] PATH... decodes the files (a folder: its .jpg files)
//                                                N times over, each time into a new picture
//
// e.g. /usr/bin/time -v bench_jpeg_files ours -r 5 DIR/2_large, then the same with libjpeg.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/codecs/jpeg.h"
#include "imaging/picture/modbmp_file.h"
#include "jpeg_peer.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

int usage()
{
    std::fputs("usage: bench_jpeg_files make DIR\n"
               "       bench_jpeg_files ours|libjpeg [-r ROUNDS] PATH...\n",
               stderr);
    return 2;
}

int make(const fs::path& dir)
{
    for (const jpeg_peer::Sample& s : jpeg_peer::samples()) {
        const fs::path path = dir / (s.name + ".jpg");
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        const Bytes file = jpeg_peer::file_of(jpeg_peer::photo(s.w, s.h), s.grey, s.progressive);
        if (ImgStatus st = modbmp_write_file(path.string(), file); !st) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), st.detail.c_str());
            return 1;
        }
    }
    return 0;
}

// The files a path names: itself, or a folder's .jpg files in name order.
bool add_files(const fs::path& path, std::vector<fs::path>& out)
{
    std::error_code ec;
    if (!fs::is_directory(path, ec)) {
        out.push_back(path);
        return true;
    }
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(path, ec))
        if (e.path().extension() == ".jpg")
            found.push_back(e.path());
    std::sort(found.begin(), found.end());
    out.insert(out.end(), found.begin(), found.end());
    return !ec && !found.empty();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "make") == 0)
        return make(argv[2]);
    if (argc < 3)
        return usage();
    const std::string who = argv[1];
    if (who != "ours" && who != "libjpeg")
        return usage();
    int rounds = 1;
    int arg = 2;
    if (std::strcmp(argv[arg], "-r") == 0 && arg + 1 < argc) {
        rounds = std::atoi(argv[arg + 1]);
        arg += 2;
    }
    std::vector<fs::path> paths;
    for (; arg < argc; ++arg)
        if (!add_files(argv[arg], paths)) {
            std::fprintf(stderr, "%s: no JPEG files\n", argv[arg]);
            return 1;
        }
    if (rounds < 1 || paths.empty())
        return usage();

    // Every file is in memory before the work starts: both sides time decoding alone.
    std::vector<Bytes> files(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (ImgStatus s = modbmp_read_file(paths[i].string(), files[i]); !s) {
            std::fprintf(stderr, "%s: %s\n", paths[i].c_str(), s.detail.c_str());
            return 1;
        }

    const auto t0 = std::chrono::steady_clock::now();
    uint64_t pixels = 0;
    for (int r = 0; r < rounds; ++r)
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (who == "libjpeg") {
                jpeg_peer::Block block = jpeg_peer::decode(files[i]);
                asm volatile("" : : "r"(block.get()) : "memory");
                continue;
            }
            DibImage d;
            if (ImgStatus s = jpeg_decode(files[i], d); !s) {
                std::fprintf(stderr, "%s: %s\n", paths[i].c_str(), s.detail.c_str());
                return 1;
            }
            pixels += uint64_t(d.width()) * uint64_t(d.height());
            asm volatile("" : : "r"(d.packed.data()) : "memory");
        }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%s: %zu files x %d, %.3f s", who.c_str(), files.size(), rounds, s);
    if (pixels)
        std::printf(", %.1f Mpx/s", double(pixels) / 1e6 / s);
    std::printf("\n");
    return 0;
}
