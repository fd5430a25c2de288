/*
 * Runs the open or save dialog through ModalBoxes and keeps the confirmed path in FileName;
 * setBoxes must be called before Execute.
 */
#include "controls/filedialog.h"

#include <climits>

#include <QFile>

#include "controls/modalboxes.h"

FileDialog::FileDialog(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_DontShowOnScreen);
    hide();
}

QStringList FileDialog::nameFilters() const
{
    // Pairs label and pattern: "Text|*.txt|All|*" gives "Text (*.txt)" and "All (*)"; an unpaired
    // last part is dropped.
    const QStringList parts = m_filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << QStringLiteral("%1 (%2)").arg(parts[i], parts[i + 1]);
    return filters;
}

bool FileDialog::Execute()
{
    Q_ASSERT(m_boxes);
    const std::optional<QString> chosen = m_boxes->runFileDialog(*this);
    if (!chosen || chosen->isEmpty())
        return false;
    // The system cannot open a path this long; the dialog then counts as cancelled.
    if (QFile::encodeName(*chosen).size() >= PATH_MAX)
        return false;
    m_fileName = *chosen;
    return true;
}
