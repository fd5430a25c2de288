/*
 * Enables the glyph cache on every block whose length, its separator included, exceeds
 * longLineUnits, and leaves all other blocks as they are.
 */
#include "longlines.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

void keepLongLinesShaped(const QTextDocument& document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.length() > longLineUnits)
            block.layout()->setCacheEnabled(true);
    }
}
