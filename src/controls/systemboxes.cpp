#include "controls/systemboxes.h"

#include <algorithm>

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QFontMetricsF>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>

#include "controls/filedialog.h"
#include "infobox.h"
#include "nameonlyiconprovider.h"
#include "controls/placement.h"

namespace {

// Moves a box, once its layout is done and before it is mapped, to its place on the monitor
// that shows the main window.
class PlaceOnShow : public QObject {
public:
    PlaceOnShow(QWidget* box, QWidget* mainWindow, int verticalShare)
        : QObject(box), m_mainWindow(mainWindow), m_verticalShare(verticalShare)
    {
        box->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* box = static_cast<QWidget*>(watched);
            QScreen* screen = m_mainWindow ? m_mainWindow->screen() : QGuiApplication::primaryScreen();
            box->move(boxPosition(screen->geometry(), box->size(), m_verticalShare));
        }
        return false;
    }

private:
    QWidget* m_mainWindow;
    int m_verticalShare;
};

// As a name is typed, the dialog selects the row it names in the list and toggles off the rows
// named before. While a toggle is pending, Qt's row test (QItemSelectionModel::isRowSelected)
// matches rows of other folders by number alone, so a folder selected in the same keystroke drops
// out of the selected rows without being deselected; it is then never toggled off, and choosing
// takes it for the typed file. Selecting nothing, after the dialog's own handler of each change,
// commits the pending toggle, so the selected rows stay true.
void settleSelectionAsNamesAreTyped(QFileDialog& dialog)
{
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    if (!name || !list)
        return;
    QObject::connect(name, &QLineEdit::textChanged, list, [list] {
        list->selectionModel()->select(QItemSelection(), QItemSelectionModel::Select);
    });
}

// Qt's dialog chooses the rows selected in its list over the name typed. Its directory model
// answers on its own time, and as it answers the dialog selects the row the name field named
// then (the file that a longer typed name begins with, say), which may be after the last key:
// Enter would choose that file. What the name field says when the dialog is accepted is what
// is chosen, so the list's selection is let go first; a row the user picked has put its name
// into the field already.
class NameFieldDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* list = findChild<QListView*>(QStringLiteral("listView"));
        if (name && list && !name->text().isEmpty())
            list->selectionModel()->clearSelection();
        QFileDialog::accept();
    }
};

// Qt's widget file dialog reads its history, last folder, sidebar and layout from the user's
// QtProject.conf when it is made, and writes them there when it goes. The program keeps no
// state from one run to the next: Qt's settings are looked for in /dev/null, where no file is
// found and none can be made. Each dialog still remembers its path for the run.
void keepNoDialogSettings()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("/dev/null"));
}

// Qt's message box wraps a long text at half the screen's width and grows downwards past the
// screen's edge; a long one, such as a path of thousands of bytes, is given the width at which
// it takes at most half the screen's height, as far as the screen is wide.
void widenForLongText(QMessageBox& box, QScreen* screen)
{
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label)
        return;
    const QRect available = screen->availableGeometry();
    const QFontMetricsF metrics(label->font());
    // Rows wrapped anywhere are nearly full; a fifth more for what is left at their ends.
    const qreal area = 1.2 * metrics.horizontalAdvance(box.text()) * metrics.lineSpacing();
    const int wanted = int(area / std::max(1, available.height() / 2));
    if (wanted > available.width() / 2)
        label->setMinimumWidth(std::min(wanted, available.width() - 120));
}

}

std::optional<QString> SystemBoxes::runFileDialog(const FileDialog& settings)
{
    // The dialog lists the folder it is made in at once, with Qt's icon provider, which reads
    // files; the root holds folders, and the dialog moves on once it has ours.
    NameOnlyIconProvider icons;
    keepNoDialogSettings();
    NameFieldDialog dialog(m_mainWindow, settings.title(), QDir::rootPath());
    // Qt's own dialog on every desktop, so that these settings hold everywhere. Its widgets and
    // their model exist from here on, which the icon provider needs.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&icons);
    settleSelectionAsNamesAreTyped(dialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(settings.kind() == FileDialog::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // The open dialog, too, returns a name that does not exist; the load then reports it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(settings.nameFilters());
    const QFileInfo proposed(settings.fileName());
    dialog.setDirectory(proposed.isAbsolute() ? proposed.absolutePath() : QDir::currentPath());
    dialog.selectFile(proposed.fileName());
    new PlaceOnShow(&dialog, m_mainWindow, 3);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedFiles().value(0);
}

QScreen* SystemBoxes::screen() const
{
    return m_mainWindow ? m_mainWindow->screen() : QGuiApplication::primaryScreen();
}

void SystemBoxes::showMessage(const QString& text)
{
    InfoBox box(m_title, text, m_mainWindow);
    widenForLongText(box, screen());
    new PlaceOnShow(&box, m_mainWindow, 2);
    box.exec();
}

void SystemBoxes::showError(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, m_title, text, QMessageBox::Ok, m_mainWindow);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    widenForLongText(box, screen());
    box.exec();
}
