#include <QApplication>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "controls/filedialog.h"
#include "controls/systemboxes.h"

// The file dialogs leave nothing behind: a start whose home and configuration folder are an
// empty folder leaves it empty after the open and the save dialog, confirmed and cancelled.
// Qt finds those folders once, at its first use of its settings, so this test has its own
// start with them set.
class tst_FileDialogState : public QObject {
    Q_OBJECT

public:
    explicit tst_FileDialogState(QString home) : m_home(std::move(home)) {}

private slots:
    void dialogsWriteNothingIntoTheHome();

private:
    QString m_home;
};

namespace {

QStringList everythingIn(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// Once the dialog is up: `name` typed into its name field and Enter, or Escape for none.
void answerWhenUp(const QString& name)
{
    QTimer::singleShot(0, [name] {
        QWidget* box = nullptr;
        QTRY_VERIFY((box = QApplication::activeModalWidget()) && box->isVisible());
        auto* edit = box->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        if (name.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
    });
}

}

void tst_FileDialogState::dialogsWriteNothingIntoTheHome()
{
    QWidget mainWindow;
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    SystemBoxes boxes;
    boxes.setMainWindow(&mainWindow);
    QTemporaryDir work;
    for (const FileDialog::DialogKind kind : {FileDialog::Open, FileDialog::Save}) {
        FileDialog component;
        component.setKind(kind);
        component.setFilter(QStringLiteral("effects.fxp|*fxp*"));
        component.setFileName(work.filePath(QStringLiteral("effects.fxp")));
        component.setBoxes(&boxes);
        answerWhenUp(work.filePath(QStringLiteral("chosen.fxp")));
        QVERIFY(component.Execute());
        QCOMPARE(component.fileName(), work.filePath(QStringLiteral("chosen.fxp")));
        answerWhenUp({});
        QVERIFY(!component.Execute());
    }
    QCOMPARE(everythingIn(m_home), QStringList());
}

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    QApplication app(argc, argv);
    tst_FileDialogState test(home.path());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filedialogstate.moc"
