// Small helpers of the module-format tests: a fresh temporary directory, file bytes, and
// pictures built from strings of pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/picture/dib.h"

namespace modbmp_test {

using Bytes = std::vector<uint8_t>;

class TempDir {
public:
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "modbmp_XXXXXX").string();
        if (::mkdtemp(tmpl.data()))
            path_ = tmpl;
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }
    // Names of the files in the directory.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(path_))
            out.push_back(e.path().filename().string());
        return out;
    }

private:
    std::filesystem::path path_;
};

inline Bytes file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void put_file(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A 1-bit white, black picture from rows of '#' (ink, index 1) and '.' (paper).
inline DibImage mono(const std::vector<std::string>& rows)
{
    DibImage dib;
    EXPECT_TRUE(dib_create(dib, int(rows.at(0).size()), int(rows.size()), 1, nullptr));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] == '#')
                dib_put_index(dib, int(x), int(y), 1);
    return dib;
}

// A 1-bit white, black picture of width x height with a fixed scatter of ink pixels.
inline DibImage scatter(int width, int height, unsigned seed = 1)
{
    DibImage dib;
    EXPECT_TRUE(dib_create(dib, width, height, 1, nullptr));
    unsigned s = seed;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            s = s * 1103515245u + 12345u;
            if ((s >> 16) & 1)
                dib_put_index(dib, x, y, 1);
        }
    return dib;
}

// Every pixel's colour, top row first.
inline std::vector<ColorRef> colours_of(const DibImage& dib)
{
    std::vector<ColorRef> out;
    for (int y = 0; y < dib.height(); ++y)
        for (int x = 0; x < dib.width(); ++x)
            out.push_back(dib_pixel(dib, x, y));
    return out;
}

// Every pixel's index or raw value, top row first.
inline std::vector<uint32_t> indexes_of(const DibImage& dib)
{
    std::vector<uint32_t> out;
    for (int y = 0; y < dib.height(); ++y)
        for (int x = 0; x < dib.width(); ++x)
            out.push_back(dib_get_index(dib, x, y));
    return out;
}

// Leaves freed heap memory of blocks of `bytes` bytes filled with 0xAA, so that a block of
// about that size allocated next and not cleared shows it. (AddressSanitizer holds freed
// memory back; it fills the start of every new block with a non-zero byte of its own.)
inline void dirty_heap(std::size_t bytes)
{
    std::vector<Bytes> junk;
    for (int i = 0; i < 4; ++i)
        junk.emplace_back(bytes, 0xAA);
    asm volatile("" : : "r"(junk.data()) : "memory");
}

// The bytes of the rows past their whole pixel bytes (padding, and the last partial byte of
// 1- and 4-bit rows) that are not zero.
inline std::size_t nonzero_row_tails(const DibImage& dib)
{
    const std::size_t used = std::size_t(dib.width()) * std::size_t(dib.bpp()) / 8;
    std::size_t n = 0;
    for (int r = 0; r < dib.height(); ++r)
        for (std::size_t i = used; i < std::size_t(dib.stride); ++i)
            n += dib.storage_row(r)[i] != 0;
    return n;
}

// Pixel rows as '#' for index 1 and '.' for index 0 (1-bit pictures).
inline std::vector<std::string> rows_of(const DibImage& dib)
{
    std::vector<std::string> out;
    for (int y = 0; y < dib.height(); ++y) {
        std::string row;
        for (int x = 0; x < dib.width(); ++x)
            row += dib_get_index(dib, x, y) ? '#' : '.';
        out.push_back(row);
    }
    return out;
}

}  // namespace modbmp_test
