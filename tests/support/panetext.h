#pragma once

#include <QString>

#include "core/textcodec.h"
#include "textpane/textpane.h"

// The pane's text as the user reads it: its bytes decoded in the pane's character set.
inline QString paneText(const TextPane& pane)
{
    return QString::fromStdU16String(pane.codec().decode(pane.buffer().text()));
}
