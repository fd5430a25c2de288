#pragma once

#include "core/madetext.h"

#include <optional>
#include <string>
#include <sys/types.h>

// Writes `text` into `fd`, a new and empty file, from its start with direct I/O (O_DIRECT),
// through a small buffer of aligned memory, and returns how many bytes it wrote. A buffered
// write puts every byte into page cache pages first, fresh memory that can cost more than the
// write itself (on our machines 0.3 s for 100 MB where the pages had been given back to the
// host, against 0.02 s); written from the buffer, the save touches no new memory but it.
// Nothing when the file system takes no direct writes or there is no memory for the buffer:
// then nothing is written and the file is as it was. The last bytes that fill no whole block
// go through the page cache; the caller syncs the file as for any write. Throws FileError
// (StreamWrite) as writeEffectsFile does.
std::optional<off_t> writeDirect(int fd, const MadeText& text, const std::string& path);
