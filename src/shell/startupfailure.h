#pragma once

#include <cstdint>
#include <exception>

#include <QString>

// "Exception %s in module %s at %p.\n%s%s": the failure's class, the module it arose in, its
// address relative to that module's load address, the message, and "." unless the message is
// empty or ends in one.
QString startupFailureText(const QString& className, const QString& module, std::uintptr_t offset,
                           const QString& message);

// The text for `failure`: its class, where it was raised and its message.
QString startupFailureText(std::exception_ptr failure);

// The owner-less "Application Error" box for a failure before the event loop runs.
void showStartupFailure(std::exception_ptr failure);
