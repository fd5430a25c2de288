#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The effects file on disk: read whole, written whole. Paths are the bytes the file system
// takes. Failures throw Exception with the program's messages.

// Reads the file at `path` whole, holding a shared lock on it meanwhile. Throws "Cannot open
// file %s" when it cannot be opened for reading (missing, no right, not a regular file, locked
// by another program) or a read fails, "Text exceeds memo capacity" when it holds more than
// `capacity` bytes, and std::bad_alloc when its bytes do not fit in memory.
std::string readEffectsFile(const std::string& path, std::size_t capacity);

// Makes the file at `path` (the file a symbolic link there leads to) hold exactly `bytes`. It
// never leaves less than the old file or the new one: the new text is written beside it, with
// the old file's owner, mode and extended attributes, and renamed over it once it is durable.
// A file with more than one name, one in a folder this process may not write, or one whose
// owner the new file cannot take over is rewritten in place instead, after its room is
// reserved. Throws "Cannot create file %s" when the target cannot be written (not a regular
// file, no right, read-only, locked by another program), "Stream write error" when the bytes
// could not all be written; the old file is then as it was (a rewrite in place that fails
// midway, after the room was found, is the one exception).
void writeEffectsFile(const std::string& path, std::string_view bytes);
