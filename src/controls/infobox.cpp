#include "infobox.h"

InfoBox::InfoBox(const QString& title, const QString& text, QWidget* parent)
    : QMessageBox(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, parent), m_title(title)
{
    setTextFormat(Qt::PlainText);
    setDefaultButton(QMessageBox::Ok);
    setEscapeButton(QMessageBox::Ok);
    setWindowModality(Qt::ApplicationModal);
}

// The box sizes itself when it is shown, with no title yet; the title comes after.
void InfoBox::showEvent(QShowEvent* event)
{
    QMessageBox::showEvent(event);
    m_textSize = size();
    setWindowTitle(m_title);
}

void InfoBox::resizeEvent(QResizeEvent* event)
{
    QMessageBox::resizeEvent(event);
    if (m_textSize.isValid() && size() != m_textSize)
        setFixedSize(m_textSize);
}
