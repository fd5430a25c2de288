#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include <QString>

#include "core/textbuffer.h"
#include "core/textcodec.h"

class QWidget;
struct EffectsText;

// Reads the effects file at `path` for the text pane of `window`, off the GUI thread, so that a
// large file never freezes the window, in the set `chosen` or the one its bytes tell (see
// readEffectsText). Returns the text read, not yet any buffer's, and its set.
//
// Once the read has taken a tenth of a second, the progress box shows: modal to the
// application like every other box, with the application title, "Loading ..." and a Cancel
// button. Its nested loop keeps the windows painting while they take no input, so no command
// can start meanwhile. Cancel, Escape and the box's close box stop the read and throw EAbort once
// the worker has stopped; so does a quit request or the main window's close box, which then end
// the program. A failure of the read (Exception, std::bad_alloc) is thrown here. Either way
// nothing was changed.
EffectsText loadEffectsText(const std::string& path, const std::optional<TextCodec>& chosen, QWidget* window);

// A read for the road below: `cancelled` turns true when it should stop (with EAbort), and
// `progress` takes the bytes done and the bytes in all.
using BackgroundRead = std::function<TextBuffer::Loaded(
    const std::atomic<bool>& cancelled, const std::function<void(TextBuffer::Offset, TextBuffer::Offset)>& progress)>;

// loadEffectsText's road for any read, so that tests can supply their own.
TextBuffer::Loaded readInBackground(const BackgroundRead& read, QWidget* window);

// The same road for any long job the user waits for (a search, a Replace All): the box shows
// `text`; a cancel throws EAbort once the job has stopped, and its failure is thrown here.
using BackgroundJob = std::function<void(
    const std::atomic<bool>& cancelled, const std::function<void(TextBuffer::Offset, TextBuffer::Offset)>& progress)>;
void runInBackground(const BackgroundJob& job, QWidget* window, const QString& text);
