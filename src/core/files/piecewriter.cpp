/*
 * Writes string pieces at an offset with pwritev. A piece index and a byte count within that piece
 * track how far a short write got.
 */
#include "piecewriter.h"

#include "core/exception.h"

#include <cerrno>
#include <climits>
#include <sys/uio.h>
#include <vector>

off_t writePieces(int fd, std::span<const std::string_view> pieces, off_t offset, const std::string& path)
{
    std::vector<iovec> vectors;
    std::size_t next = 0;   // the first piece not yet written whole
    std::size_t skip = 0;   // how much of it is written
    for (;;) {
        vectors.clear();
        // Empty pieces, and the part of the current piece already written, are left out of the
        // batch.
        for (std::size_t i = next; i < pieces.size() && vectors.size() < IOV_MAX; ++i) {
            const std::size_t from = i == next ? skip : 0;
            if (pieces[i].size() > from)
                vectors.push_back({const_cast<char*>(pieces[i].data() + from), pieces[i].size() - from});
        }
        if (vectors.empty())
            return offset;
        const ssize_t done = ::pwritev(fd, vectors.data(), int(vectors.size()), offset);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            throw FileError(Failure::StreamWrite, path, done == 0 ? ENOSPC : errno);
        offset += done;
        // Moves next and skip past what was written: with pieces [10, 5] and 12 bytes done, next
        // steps past the first piece and skip ends at 2.
        for (std::size_t left = std::size_t(done); left > 0;) {
            const std::size_t rest = pieces[next].size() - skip;
            if (left < rest) {
                skip += left;
                break;
            }
            left -= rest;
            ++next;
            skip = 0;
        }
    }
}
