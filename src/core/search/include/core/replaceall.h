#pragma once

#include "core/textbuffer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

class TextSearch;

// Replace All of one search in [from, to) of a text (see TextSearch::replaceAll for which
// matches and what each becomes), in three steps, so that a text a window shows is never
// changed off the window's thread:
//   - made on the thread that edits the text: it takes the text's pieces as they are and
//     parses the template (a malformed one throws SearchError here);
//   - run() on any thread, while the text stays as it was: it reads only what it took, and
//     makes the new text beside the old one on every core;
//   - commit() on the thread that edits the text: the new text goes in as one undo step.
// Between the making and the commit the text may be read from any thread but not changed;
// commit() throws std::logic_error for a text that changed meanwhile, and changes nothing.
class ReplaceAll {
public:
    using Offset = TextBuffer::Offset;
    using Progress = std::function<void(Offset done, Offset total)>;

    // `caret`, given, is moved with the text to stand at the same place in the new one (after
    // the last replacement before it or around it). The search and the text outlive the job.
    ReplaceAll(const TextSearch& search, TextBuffer& text, std::string_view replacement, Offset from, Offset to,
               std::optional<Offset> caret = std::nullopt);
    ~ReplaceAll();
    ReplaceAll(const ReplaceAll&) = delete;
    ReplaceAll& operator=(const ReplaceAll&) = delete;

    // Makes the new text. Throws EAbort once `cancelled` is true, SearchError for a limit hit,
    // std::bad_alloc before the new text outgrows what the memory allows; the text stays as
    // it was. Once only.
    void run(const std::atomic<bool>* cancelled = nullptr, const Progress& progress = {});
    // After run(): the new text put in as one undo step that gives back the text and `before`.
    // Returns how many matches were replaced. Once only.
    Offset commit(TextSelection before = {});
    // After commit(): where the caret stands in the new text.
    Offset caret() const noexcept;

    struct Job;  // known to the core only

private:
    TextBuffer& m_text;
    Offset m_caret = 0;
    std::unique_ptr<Job> m_job;
};
