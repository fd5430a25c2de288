#pragma once

#include "core/textbuffer.h"
#include "filedescriptor.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The file being loaded, open and locked against writers for as long as this lives. What it
// reads is the file as it was when it was opened: bytes another program appends meanwhile are
// left out (grew() tells of them), so that a file that keeps growing cannot take all memory.
// The files room's own: readEffectsFile and readEffectsText read through it.
class EffectsFileReader {
public:
    // Opens the file at `path` and takes a shared lock on it. Throws "Cannot open file %s" when
    // it cannot be opened for reading (missing, no right, not a regular file, locked by another
    // program, flock or record lock alike) and "Text exceeds memo capacity", before anything is
    // read (a file whose size reads as 0, as some kernel files do, is read to learn its size),
    // when this process could not hold its text.
    explicit EffectsFileReader(const std::string& path);

    // How many bytes the text holds: the file's size when it was opened.
    std::uint64_t size() const noexcept { return m_size; }

    // Reads the next bytes, at most `max` of them, into `into`; fewer only at the end. Returns
    // 0 at the end: once size() bytes were read, or before when another program cut the file
    // meanwhile. Throws "Cannot open file %s" when the system reports a read error.
    std::size_t read(char* into, std::size_t max);
    // The same for the bytes from `at` on, without moving on, from any thread at once.
    std::size_t readAt(std::uint64_t at, char* into, std::size_t max) const;

    // Whether the file holds more than size() bytes now: another program went on writing it
    // after it was opened, and the text read is what it held then.
    bool grew() const;

private:
    void readWhole(std::uint64_t limit);
    template <typename ReadSome>
    std::size_t readAt(std::uint64_t at, char* into, std::size_t max, ReadSome&& readSome) const;

    std::string m_path;
    FileDescriptor m_fd;
    std::uint64_t m_size = 0;
    std::uint64_t m_done = 0;
    // A file whose size is reported as 0 (a /proc file) is read whole on opening, since only
    // reading it tells how much it holds.
    std::string m_whole;
};

// readEffectsFile of the file `reader` has open, its text starting `from` bytes into it (after
// a byte-order mark).
TextBuffer::Loaded readEffectsFile(const EffectsFileReader& reader, const std::atomic<bool>* cancelled = nullptr,
                                   const std::function<void(TextBuffer::Offset done, TextBuffer::Offset total)>& progress = {},
                                   const Parallelism& parallelism = {}, std::uint64_t from = 0);
