#pragma once

#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

// Writes the pieces from `offset` on with gathered writes, IOV_MAX of them a call at most,
// resuming where a short write stopped, and returns where they end. Nothing is joined first:
// the pieces are the text's own.
// Throws FileError (StreamWrite), a write that takes nothing as a full disk.
off_t writePieces(int fd, std::span<const std::string_view> pieces, off_t offset, const std::string& path);
