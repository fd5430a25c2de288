#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include "core/textbuffer.h"

class QWidget;

// How long a read may hold the window up before the progress box shows: under about a tenth of
// a second a pause still reads as instant, and a box shown for less would only flash.
inline constexpr std::chrono::milliseconds loadMoment{100};

// Reads the effects file at `path` for the text pane of `window`, off the GUI thread, so that a
// large file never freezes the window. Returns the text read, not yet any buffer's.
//
// Once the read has taken longer than the moment, the progress box shows: modal to the
// application like every other box, with the application title, "Loading ..." and a Cancel
// button. Its nested loop keeps the windows painting while they take no input, so no command
// can start meanwhile. Cancel, Escape and the box's close box stop the read and throw EAbort once
// the worker has stopped; so does a quit request or the main window's close box, which then end
// the program. A failure of the read (Exception, std::bad_alloc) is thrown here. Either way
// nothing was changed.
TextBuffer::Loaded readEffectsText(const std::string& path, QWidget* window);

// A read for the road below: `cancelled` turns true when it should stop (with EAbort), and
// `progress` takes the bytes done and the bytes in all.
using BackgroundRead = std::function<TextBuffer::Loaded(
    const std::atomic<bool>& cancelled, const std::function<void(TextBuffer::Offset, TextBuffer::Offset)>& progress)>;

// readEffectsText's road for any read and any moment, so that tests can hold a read back.
TextBuffer::Loaded readInBackground(const BackgroundRead& read, QWidget* window,
                                    std::chrono::milliseconds moment = loadMoment);
