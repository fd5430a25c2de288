#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "core/textbuffer.h"
#include "core/textcodec.h"

class QMimeData;

// The clipboard's form of the pane's bytes. Inside the program a copy comes back byte for
// byte through a MIME type of our own, which names the character set of the bytes it carries
// (application/x-quillstone-bytes;charset=WINDOWS-1252), so that a text in another set takes the
// same characters; other programs get text/plain, decoded through the set, where a byte that
// does not decode and a zero byte each stand as U+FFFD and lines end in LF, as Linux programs
// expect.
inline const QString textPaneBytesMimeType = QStringLiteral("application/x-quillstone-bytes");
QString textPaneBytesMimeTypeFor(const TextCodec& codec);

// Both forms are made only when a paste asks for one, so a copy of the whole text costs
// nothing until then.
std::unique_ptr<QMimeData> clipboardData(TextBuffer::Snapshot bytes, const TextCodec& codec);

// What a paste takes from the clipboard: bytes to insert, or the first character of another
// program's text that the codec cannot hold, in which case nothing is to be inserted.
struct ClipboardPaste {
    std::string bytes;
    std::optional<char32_t> unheld;
};

// The paste from `data`, which is asked for its formats once and for one form once: a clipboard
// owner that never answers costs one timeout, not one per question. Our own MIME type wins over
// text/plain, which is encoded through the codec. Our bytes in another set than the codec's are
// its characters encoded through the codec, and its bytes that are no character stay the bytes
// they are; without a set named they are taken as the codec's. A character the codec cannot
// hold, from either, pastes nothing. Every line break is made CR LF, since any program may offer
// bytes under our type. Nothing when the data holds neither.
std::optional<ClipboardPaste> pasteFromClipboard(const QMimeData& data, const TextCodec& codec);

// Whether pasteFromClipboard would find something to paste, from the formats alone (one question).
bool clipboardHasText(const QMimeData* data);
