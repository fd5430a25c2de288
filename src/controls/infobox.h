#pragma once

#include <QMessageBox>

// The info box: the title, one message and one "OK" button, no icon. Sized to its text and
// button alone: Qt's message box would widen itself to fit the title, this one never does.
class InfoBox : public QMessageBox {
public:
    InfoBox(const QString& title, const QString& text, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_title;
    QSize m_textSize;   // the size without the title, once shown
};
