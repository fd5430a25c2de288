#pragma once

#include <functional>
#include <string>
#include <vector>

// A durable copy of the whole text a save writes in place, made before the first byte of the
// file changes: if the program dies meanwhile, the file holds part new and part old text, and
// the copy holds all of the new. It lies beside the file where the folder allows, else in the
// state folder ($XDG_STATE_HOME/quillstone, by default ~/.local/state/quillstone). The state
// folder keeps a record of each copy, so that the next start can say where it is.
class RecoveryCopy {
public:
    // Makes the copy for the file `target` (named `name` in `folder`): `write` puts the text into
    // the descriptor it is given (false, with errno set, when it cannot); the copy is then made
    // durable and recorded where the state folder allows. False, with errno set, when the copy
    // cannot be made anywhere.
    bool make(const std::string& folder, const std::string& name, const std::string& target,
              const std::function<bool(int fd)>& write);

    RecoveryCopy() = default;
    RecoveryCopy(const RecoveryCopy&) = delete;
    RecoveryCopy& operator=(const RecoveryCopy&) = delete;
    // Removes the copy and its record unless keep() was called.
    ~RecoveryCopy();

    // From now on the file is being changed: a failure leaves the copy and its record for the
    // next start to report.
    void keep() noexcept { m_keep = true; }

    // The file is durable with its new text: the copy and its record go.
    void remove() noexcept;

private:
    std::string m_copy;
    std::string m_record;
    bool m_keep = false;
};

// A save that did not finish, as the next start finds it: the file it wrote in place, the copy
// that holds its complete text, and the record of the two.
struct PendingRecovery {
    std::string file;
    std::string copy;
    std::string record;
};

// The saves that did not finish and whose copies are still there; a save still going on in
// another process is not among them. Records whose copies are gone are removed, and so is what
// lies among them that is no record of ours (not a plain file, a link, larger than two paths, not
// two paths from the root with a zero byte between them, a copy that is no plain file): the
// folder is read as input that anyone may have put there, so that nothing in it can hang the
// start or take its memory.
std::vector<PendingRecovery> pendingRecoveries();

// Removes the record, once the user was told where the copy is; the copy stays.
void forgetRecovery(const PendingRecovery& recovery);

// Where this program keeps what must outlive a run: $XDG_STATE_HOME/quillstone, by default
// ~/.local/state/quillstone.
std::string stateFolder();
