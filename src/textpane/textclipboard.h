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
// byte through a MIME type of our own; other programs get text/plain, where a byte that does
// not decode and a zero byte each stand as U+FFFD and lines end in LF, as Linux programs
// expect.
inline const QString textPaneBytesMimeType = QStringLiteral("application/x-quillstone-bytes");

// Both forms are made only when a paste asks for one, so a copy of the whole text costs
// nothing until then.
std::unique_ptr<QMimeData> clipboardData(TextBuffer::Snapshot bytes, const TextCodec& codec);

// The bytes to paste: our own MIME type as it stands when it is there, else text/plain
// encoded through the codec with every line break made CR LF; nothing when the data holds
// neither.
std::optional<std::string> bytesFromClipboard(const QMimeData& data, const TextCodec& codec);

// Whether bytesFromClipboard would find something to paste, without converting it.
bool clipboardHasText(const QMimeData* data);
