#pragma once

class QTextDocument;

// A text layout drops its glyphs as soon as it is laid out, so the caret's blink and every move
// of it shape the whole line again: most of a second for a line of a megabyte, on the GUI
// thread, twice a second. Lines of at least longLineUnits keep their glyphs instead, which
// costs a few bytes a character and only on such lines. Lays nothing out itself, so it may run
// on the thread that builds the document.
constexpr int longLineUnits = 16 * 1024;
void keepLongLinesShaped(const QTextDocument& document);
