/*
 * Builds and shows the error text for an exception that escapes before the event loop runs. The
 * exception_ptr overload rethrows the failure to learn its demangled class and message and, for
 * the program's own Exception, the module and offset it was thrown from. The four-argument
 * overload formats those parts. showStartupFailure puts the finished text in a plain-text critical
 * box.
 */
#include "startupfailure.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include "core/exception.h"

QString startupFailureText(const QString& className, const QString& module, std::uintptr_t offset,
                           const QString& message)
{
    // At least eight uppercase hex digits, zero-padded: an offset of 0x1a2b reads "00001A2B".
    const QString address = QStringLiteral("%1").arg(static_cast<qulonglong>(offset), 8, 16, QLatin1Char('0')).toUpper();
    // Only a message that is non-empty and lacks a final full stop gets one, so an empty message
    // leaves the second line blank.
    const QString period = !message.isEmpty() && !message.endsWith(u'.') ? QStringLiteral(".") : QString();
    return QStringLiteral("Exception %1 in module %2 at %3.\n%4%5").arg(className, module, address, message, period);
}

namespace {

QString demangled(const char* name)
{
    // __cxa_demangle returns a malloc'd buffer that unique_ptr releases with free; a nonzero
    // status, such as for a name that is no mangled C++ name, falls back to the raw name.
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                            &std::free);
    return QString::fromLatin1(status == 0 ? plain.get() : name);
}

// The module that holds `address` and the address relative to its load address; without an
// address, the executable and 0.
std::pair<QString, std::uintptr_t> moduleOf(const void* address)
{
    Dl_info info{};
    if (address && dladdr(address, &info) && info.dli_fname) {
        // The address minus the load base of the object that holds it, which stays the same
        // wherever the loader puts that object.
        const auto offset = reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
        return {QFileInfo(QFile::decodeName(info.dli_fname)).fileName(), offset};
    }
    // Used for exceptions that carry no throw address, and when dladdr finds no module.
    return {QFileInfo(QCoreApplication::applicationFilePath()).fileName(), 0};
}

}

QString startupFailureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (...) {
        // Inside this handler the exception being handled is `failure` itself, so its class and
        // its message come from one exception wherever the caller stands.
        const std::type_info* type = abi::__cxa_current_exception_type();
        const QString className = type ? demangled(type->name()) : QStringLiteral("unknown");
        try {
            // Rethrowing inside the outer handler lets the catch clauses sort the same exception
            // by type.
            throw;
        } catch (const Exception& e) {
            // Tried first, since only this type carries the address it was thrown from.
            const auto [module, offset] = moduleOf(e.throwAddress());
            return startupFailureText(className, module, offset, QFile::decodeName(e.what()));
        } catch (const std::exception& e) {
            // A standard exception gives its message but no throw address, so it is placed in the
            // executable at offset 0.
            const auto [module, offset] = moduleOf(nullptr);
            return startupFailureText(className, module, offset, QFile::decodeName(e.what()));
        } catch (...) {
            const auto [module, offset] = moduleOf(nullptr);
            return startupFailureText(className, module, offset, QString());
        }
    }
}

void showStartupFailure(std::exception_ptr failure)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), startupFailureText(failure),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    // The box has no parent to be modal to, so it blocks the whole application.
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
