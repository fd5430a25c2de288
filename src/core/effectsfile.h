#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The effects file on disk: read whole, written whole. Paths are the bytes the file system
// takes. Failures throw Exception with the program's messages.

// Reads the file at `path` whole. Throws "Cannot open file %s" when it cannot be opened for
// reading (missing, no right, not a regular file, locked by another program), "Text exceeds
// memo capacity" when it holds more than `capacity` bytes, and std::bad_alloc when its bytes do
// not fit in memory.
std::string readEffectsFile(const std::string& path, std::size_t capacity);

// Makes the file at `path` hold exactly `bytes`. It never leaves less than the old file or the
// new one: the new text is written beside it and renamed over it once it is durable. Throws
// "Cannot create file %s" when the target cannot be written, "Stream write error" when the
// bytes could not all be written.
void writeEffectsFile(const std::string& path, std::string_view bytes);
