// The program with a main window that cannot be built: the start-up failure path, which the
// shipped program has no way to take on purpose.
#include <string>

#include <QWidget>

#include "shell/application.h"
#include "core/exception.h"
#include "core/textcodec.h"

class ModalBoxes;

class UnbuildableForm : public QWidget {
public:
    explicit UnbuildableForm(ModalBoxes&) { throw Exception("The main window cannot be built"); }
    // The shell's contract for a form; never reached, since no form is ever built.
    void openFile(const std::string&) {}
    void readFilesIn(const TextCodec&) {}
};

int main(int argc, char* argv[])
{
    Application application(argc, argv);
    application.setTitle(QStringLiteral("Tevu zelm's Quillstone"));
    if (!application.createForm<UnbuildableForm>())
        return 1;
    return application.run();
}
