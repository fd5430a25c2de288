#pragma once

class QObject;

// SIGTERM, SIGINT and SIGHUP are the program's quit request: the event loop, and any modal box
// that is up, ends as though dismissed, and the program exits normally.
void watchQuitSignals(QObject* owner);
