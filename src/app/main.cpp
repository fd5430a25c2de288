/*
 * Makes the application, titles it, creates its form, then runs the event loop.
 */
#include "shell/application.h"
#include "tform1.h"

int main(int argc, char* argv[])
{
    Application application(argc, argv);
    application.setTitle(QStringLiteral("Tevu zelm's Quillstone"));
    // Without the form, the program exits with status 1 before any event loop runs.
    if (!application.createForm<TForm1>())
        return 1;
    return application.run();
}
