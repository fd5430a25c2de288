#include "controls/progressbox.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The bar counts in thousandths: a byte count does not fit its int.
constexpr int barSteps = 1000;

}

ProgressBox::ProgressBox(const QString& title, QWidget* parent, const QString& text)
    : QDialog(parent), m_bar(new QProgressBar(this))
{
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    m_bar->setTextVisible(false);
    m_bar->setMinimumWidth(300);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    // Enter pressed at the moment the box appears, meant for the window, must not stop the load.
    buttons->button(QDialogButtonBox::Cancel)->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &ProgressBox::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(text, this));
    layout->addWidget(m_bar);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    showProgress(0, 0);
}

void ProgressBox::showProgress(TextBuffer::Offset done, TextBuffer::Offset total)
{
    if (total == 0) {
        m_bar->setRange(0, 0);
        return;
    }
    m_bar->setRange(0, barSteps);
    m_bar->setValue(int(double(std::min(done, total)) / double(total) * barSteps));
}

void ProgressBox::reject()
{
    emit cancelRequested();
}
