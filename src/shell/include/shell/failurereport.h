#pragma once

#include <exception>
#include <utility>

#include <QObject>
#include <QString>

class ModalBoxes;

// The error box's text: the message, with one "." added when its last character sorts after
// "." (a letter, a digit, "?", ":"), so that "!", ")" or a line break stay the last character.
QString errorBoxText(const QString& message);

// Reports a failure that escaped a command: the mouse is released first; an EAbort shows
// nothing, std::bad_alloc shows "Out of memory", any other failure its message.
void reportFailure(ModalBoxes& boxes, std::exception_ptr failure);

// Runs a command handler from the event loop: a failure it raises is reported in the error box
// and never leaves the Qt slot (a throw through the event loop is undefined behaviour).
template <typename Handler>
void runCommand(ModalBoxes& boxes, const Handler& handler)
{
    try {
        handler();
    } catch (...) {
        reportFailure(boxes, std::current_exception());
    }
}

// Connects a command handler to a signal, run as runCommand runs it.
template <typename Sender, typename Signal, typename Handler>
void connectCommand(Sender* sender, Signal signal, QObject* context, ModalBoxes& boxes, Handler handler)
{
    QObject::connect(sender, signal, context,
                     [&boxes, handler = std::move(handler)] { runCommand(boxes, handler); });
}
