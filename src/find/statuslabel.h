#pragma once

#include <QLabel>

// The find dialog's status line as a screen reader hears it: its name is its text, and each new
// text is sent as the text it replaces taken out and the new one put in. Qt's AT-SPI bridge sends
// a name change without the new name, which the reader then asks for and may find already
// changed again, so the words travel in the text change, and a plain label has no text for one.
class StatusLabel : public QLabel {
    Q_OBJECT

public:
    explicit StatusLabel(QWidget* parent);

    void tell(const QString& text);
};
