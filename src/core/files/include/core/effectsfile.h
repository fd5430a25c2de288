#pragma once

#include "core/filedescriptor.h"
#include "core/textbuffer.h"

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

// The effects file on disk: read whole, written whole. Paths are the bytes the file system
// takes. Failures throw FileError with the program's messages.

// The file being loaded, open and locked against writers for as long as this lives. What it
// reads is the file as it was when it was opened: bytes another program appends meanwhile are
// left out (grew() tells of them), so that a file that keeps growing cannot take all memory.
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

// Makes the file at `path` (the file a symbolic link there leads to, where the kernel would
// let this user follow it: in a sticky folder that anyone may write, only a link of this user or
// of the folder's owner) hold exactly the bytes of `pieces`, one after the other. It never
// leaves less than the old file or the new one: the new text is written beside it, with the old
// file's owner, mode and extended attributes, and renamed over it once it is durable. A file
// with more than one name, one in a folder this process may not write, or one whose owner the
// new file cannot take over is rewritten in place instead, after its room is reserved. Throws
// "Cannot create file %s" when the target cannot be written (not a regular file, no right,
// read-only, locked by another program, on one of the kernel's own file systems such as /proc or
// /sys, another user's file in a sticky folder that anyone may write unless the folder is
// theirs, a link there that the kernel would not follow), "Stream write error" when the bytes
// could not all be written; the old file is then as it was, and nothing was written before a
// refusal. A rewrite in place first writes the whole new text to a recovery copy and fails
// before touching the file when it cannot; one that fails midway leaves that copy, which the
// next start names.
void writeEffectsFile(const std::string& path, std::span<const std::string_view> pieces);

// The same for a text in one piece.
void writeEffectsFile(const std::string& path, std::string_view bytes);

// The same for a text that is made as it is written, being held nowhere in the form the file
// takes (a text encoded for its file): it hands `write` its bytes in order, some pieces at a
// time, each valid only during that call. It is made once for each copy the save writes.
using RunWriter = std::function<void(std::span<const std::string_view> pieces)>;
using MadeText = std::function<void(const RunWriter& write)>;
void writeEffectsFile(const std::string& path, const MadeText& text);

// --- The effects file as a TextBuffer's text.

// The file at `path` read whole, line breaks as they are, span by span on every core. Stops
// with EAbort once `cancelled` is true, reports its progress in bytes, and throws as
// EffectsFileReader does.
TextBuffer::Loaded readEffectsFile(const std::string& path, const std::atomic<bool>* cancelled = nullptr,
                                   const std::function<void(TextBuffer::Offset done, TextBuffer::Offset total)>& progress = {},
                                   const Parallelism& parallelism = {});
// The same for the file `reader` has open.
TextBuffer::Loaded readEffectsFile(const EffectsFileReader& reader, const std::atomic<bool>* cancelled = nullptr,
                                   const std::function<void(TextBuffer::Offset done, TextBuffer::Offset total)>& progress = {},
                                   const Parallelism& parallelism = {});

// readEffectsFile, then the whole text replaced unless it holds the file already; true when the
// text changed.
bool loadEffectsFile(TextBuffer& text, const std::string& path);

// The text written to `path` byte for byte, nothing added or converted.
void writeEffectsFile(const std::string& path, const TextBuffer& text);
