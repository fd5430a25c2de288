#pragma once

#include "core/madetext.h"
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

// The same for a text that is made as it is written (see madetext.h).
void writeEffectsFile(const std::string& path, const MadeText& text);

// --- The effects file as a TextBuffer's text.

// The file at `path` read whole, line breaks as they are, span by span on every core (spans
// of Parallelism::forLoadOf its size), as it was when it was opened, locked against writers
// meanwhile (bytes appended since mark it truncated). Stops with EAbort once `cancelled` is true and reports its progress in bytes.
// Throws "Cannot open file %s" when it cannot be opened for reading (missing, no right, not a
// regular file, locked by another program) or a read fails, and "Text exceeds memo capacity",
// before anything is read, when this process could not hold its text.
TextBuffer::Loaded readEffectsFile(const std::string& path, const std::atomic<bool>* cancelled = nullptr,
                                   const std::function<void(TextBuffer::Offset done, TextBuffer::Offset total)>& progress = {},
                                   const Parallelism& parallelism = {});

// readEffectsFile, then the whole text replaced unless it holds the file already; true when the
// text changed.
bool loadEffectsFile(TextBuffer& text, const std::string& path);

// The text written to `path` byte for byte, nothing added or converted.
void writeEffectsFile(const std::string& path, const TextBuffer& text);
