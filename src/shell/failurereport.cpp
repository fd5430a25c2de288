#include "shell/failurereport.h"

#include <new>
#include <optional>

#include <QFile>
#include <QWidget>

#include "core/exception.h"
#include "controls/modalboxes.h"
#include "controls/showablepath.h"

QString errorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

namespace {

// The message to show, or nothing for a failure that is silent by design.
std::optional<QString> messageOf(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const EAbort&) {
        return std::nullopt;
    } catch (const FileError& e) {
        // The program's message with the path shown as it is, whatever its bytes.
        return QString::fromLatin1(messageText(e.failure())).replace(QLatin1String("%s"), showablePath(e.path()));
    } catch (const std::bad_alloc&) {
        return QString::fromLatin1(messageText(Failure::OutOfMemory));
    } catch (const std::exception& e) {
        return QFile::decodeName(e.what());
    } catch (...) {
        return QString();
    }
}

}

void reportFailure(ModalBoxes& boxes, std::exception_ptr failure)
{
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    if (const std::optional<QString> message = messageOf(failure))
        boxes.showError(errorBoxText(*message));
}
