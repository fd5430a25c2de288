#include "unfinishedsaves.h"

#include <QFile>

#include "controls/modalboxes.h"
#include "core/recoverycopy.h"

void reportUnfinishedSaves(ModalBoxes& boxes)
{
    for (const PendingRecovery& recovery : pendingRecoveries()) {
        // Paths are file-system bytes.
        boxes.showMessage(QStringLiteral("The last save of %1 did not finish. Its complete text is in %2.")
                              .arg(QFile::decodeName(recovery.file.c_str()), QFile::decodeName(recovery.copy.c_str())));
        forgetRecovery(recovery);
    }
}
