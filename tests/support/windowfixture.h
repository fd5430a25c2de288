#pragma once

#include <memory>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "fakeboxes.h"
#include "controls/hoverbutton.h"
#include "controls/showablepath.h"
#include "textpane/textpane.h"
#include "tform1.h"

// The main window with its modal boxes answered by FakeBoxes, and a folder of files for its
// dialogs to choose.
class WindowFixture {
protected:
    // A new window, shown, with fresh boxes.
    void startWindow()
    {
        m_form.reset();
        m_boxes = FakeBoxes();
        m_form = std::make_unique<TForm1>(m_boxes);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

    void click(const char* button) { QTest::mouseClick(m_form->findChild<TVrDemoButton*>(button), Qt::LeftButton); }
    TextPane* memo() const { return m_form->findChild<TextPane*>("Memo1"); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // The path as the boxes name it.
    QString shownPath(const QString& name) const { return showablePath(QFile::encodeName(path(name)).toStdString()); }

    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    QByteArray read(const QString& name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Runs the Open or Save-as command with the dialog answering `name` in the folder.
    void open(const QString& name)
    {
        m_boxes.dialogAnswers.push_back(path(name));
        click("VrDemoButton1");
    }
    void save(const QString& name)
    {
        m_boxes.dialogAnswers.push_back(path(name));
        click("VrDemoButton4");
    }

    QTemporaryDir m_dir;
    FakeBoxes m_boxes;
    std::unique_ptr<TForm1> m_form;
};
