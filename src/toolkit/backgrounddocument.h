#pragma once

#include <memory>

#include <QString>

class QFont;
class QTextDocument;
class QWidget;

// The text pane's document for a large text, built on a worker thread: a text document needs
// seconds to build the blocks of a text of many megabytes, and the window should go on
// painting meanwhile. Returns the finished document, with its plain-text layout and `font`,
// owned by the calling thread and parentless.
//
// Until it is done a progress box modal to the application shows, as the other modal boxes
// do: it runs a nested event loop, so no command can start meanwhile and the caller's command
// goes on only once the text is there. A failure in the worker (std::bad_alloc) is raised
// here, with nothing changed. The text must hold a line break: a document of one block is laid
// out as soon as it gets its layout, and that has to happen on the GUI thread.
std::unique_ptr<QTextDocument> buildDocumentInBackground(const QString& text, const QFont& font,
                                                         QWidget* window);
