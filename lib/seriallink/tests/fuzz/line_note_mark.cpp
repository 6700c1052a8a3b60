// Reads arbitrary bytes as the mark that records an earlier version's note as taken over (a file
// anyone may have changed, or one a later version wrote otherwise). The input's first 40 bytes
// are the earlier note's file as the system says it stands (device, inode, size, time in seconds
// and nanoseconds), the rest is what the mark's file holds. What must always hold: the mark
// records the file exactly when it holds the mark written for it; a mark written for the file,
// whatever its numbers (the widest take 94 bytes, a disk's about 40), reads back as recording it;
// a link in the mark's place is never read through, and writing the mark replaces the link, never
// the file the link leads to. The corpus holds marks of the widest numbers and of a disk's, so
// that the replay of the normal tests catches a read bound that cuts a mark short.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "fuzz_folder.h"
#include "line_note_files_internal.h"
#include "platform/file_io.h"

namespace {

constexpr size_t HEAD = 5 * sizeof(uint64_t);

uint64_t number_at(const uint8_t* data, size_t i)
{
    uint64_t v = 0;
    std::memcpy(&v, data + i * sizeof v, sizeof v);
    return v;
}

std::span<const uint8_t> bytes_of(const std::string& s)
{
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

std::string file_text(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!file_read_all(path, bytes, 1 << 16))
        std::abort();
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < HEAD)
        return 0;
    static const FuzzFolder folder("dms-fuzz-line-note-mark");
    folder.clear();
    const LineNoteFiles files(folder.path + "/lines", "", "COM3");
    struct stat st {};
    st.st_dev = dev_t(number_at(data, 0));
    st.st_ino = ino_t(number_at(data, 1));
    st.st_size = off_t(number_at(data, 2));
    st.st_mtim.tv_sec = time_t(number_at(data, 3));
    st.st_mtim.tv_nsec = long(number_at(data, 4) % 1000000000);
    const std::string mark = LineNoteFiles::mark_text(st);
    const std::string held(reinterpret_cast<const char*>(data + HEAD), size - HEAD);

    // What the mark's file holds, as it stands.
    if (::mkdir((folder.path + "/lines").c_str(), 0700) != 0 ||
        !file_write_replace_here(files.mark(), bytes_of(held)))
        std::abort();
    if (files.taken(st) != (held == mark))
        std::abort();
    // Written for the file, it records it, and it alone.
    if (!files.mark_taken(st).empty() || !files.taken(st) || file_text(files.mark()) != mark)
        std::abort();
    struct stat other = st;
    ++other.st_ino;
    if (files.taken(other))
        std::abort();

    // A link in its place to a file that holds the mark or what the input holds: not read through,
    // and replaced by the mark, the file it leads to as it was.
    const std::string target = folder.path + "/target";
    for (const std::string& there : {mark, held}) {
        if (::unlink(files.mark().c_str()) != 0 ||
            !file_write_replace_here(target, bytes_of(there)) ||
            ::symlink(target.c_str(), files.mark().c_str()) != 0)
            std::abort();
        if (files.taken(st))
            std::abort();
        if (!files.mark_taken(st).empty() || !files.taken(st) || file_text(target) != there)
            std::abort();
    }
    return 0;
}
