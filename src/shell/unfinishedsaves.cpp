#include "unfinishedsaves.h"

#include "controls/modalboxes.h"
#include "controls/showablepath.h"
#include "core/recoverycopy.h"

void reportUnfinishedSaves(ModalBoxes& boxes)
{
    for (const PendingRecovery& recovery : pendingRecoveries()) {
        boxes.showMessage(QStringLiteral("The last save of %1 did not finish. Its complete text is in %2.")
                              .arg(showablePath(recovery.file), showablePath(recovery.copy)));
        forgetRecovery(recovery);
    }
}
