#pragma once

#include <memory>

#include <QAccessibleWidget>

#include "textunitmap.h"

class TextPane;

// The text pane as assistive technology sees it: an editable text whose positions are UTF-16
// units of the decoded text. Questions about a position decode only the line, or for a long
// line the stretch, around it; edits go through the pane, so each is one undo step.
// It tells of edits, caret moves and selection changes while accessibility is active.
class TextPaneAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    explicit TextPaneAccessible(TextPane* pane);
    ~TextPaneAccessible() override;

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    struct Segment {
        TextUnitMap::Offset start = 0;
        TextUnitMap::Offset end = 0;
    };
    // A stretch of decoded text that questions about nearby positions reuse.
    struct Window {
        TextUnitMap::Offset firstByte = 0;
        TextUnitMap::Offset endByte = 0;
        TextUnitMap::Offset firstUnit = 0;
        QString text;
    };

    TextPane& pane() const;
    Segment segmentAt(TextUnitMap::Offset offset, QAccessible::TextBoundaryType type) const;
    const Window& windowAround(TextUnitMap::Offset byte) const;
    QString segmentText(Segment segment, int* startOffset, int* endOffset) const;
    TextUnitMap::Offset byteOf(int offset) const;
    std::string encode(const QString& text) const;

    void textEdited(TextUnitMap::Offset at, TextUnitMap::Offset removed, TextUnitMap::Offset inserted);
    void textReplaced();
    void cursorMoved();
    void selectionChanged();

    mutable TextUnitMap m_map;
    mutable std::optional<Window> m_window;
    std::unique_ptr<QObject> m_connections;
};
