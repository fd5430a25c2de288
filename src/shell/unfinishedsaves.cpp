/*
 * Reports each pending recovery of an earlier run in a message box naming the file and the copy
 * that holds its complete text. It forgets each recovery right after its box is shown.
 */
#include "unfinishedsaves.h"

#include <QCoreApplication>

#include "controls/modalboxes.h"
#include "controls/showablepath.h"
#include "core/recoverycopy.h"

void reportUnfinishedSaves(ModalBoxes& boxes)
{
    for (const PendingRecovery& recovery : pendingRecoveries()) {
        const QString text = QCoreApplication::translate(
            "UnfinishedSaves", "The last save of %1 did not finish. Its complete text is in %2.");
        boxes.showMessage(text.arg(showablePath(recovery.file), showablePath(recovery.copy)));
        // Forgetting it here keeps a later call from reporting the same save again.
        forgetRecovery(recovery);
    }
}
