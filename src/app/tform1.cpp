#include "tform1.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>

#include "controls/arrownavigation.h"
#include "shell/failurereport.h"
#include "controls/filedrop.h"
#include "controls/modalboxes.h"
#include "controls/placement.h"
#include "controls/showablepath.h"
#include "find/panesearch.h"
#include "print/paneprint.h"
#include "textpane/textpaneaccessibility.h"
#include "platform/windowframe.h"
#include "screendensity.h"

namespace {

// The window's outer size, title bar and borders included.
constexpr QSize outerSize(723, 509);

constexpr const char* growingFileMessage =
    "The file %1 was still growing while it was read: the text holds what it held when it was opened.";

constexpr const char* infoMessages[] = {
    "Programmed by zelm tevu , tinkerbox",
    "Arbeitszeit : 5-6 Tage",
};

}

TForm1::TForm1(ModalBoxes& boxes, QWidget* parent) : QWidget(parent), m_boxes(boxes)
{
    // Before the pane is made: assistive tools keep the interface they first get for a widget.
    installTextPaneAccessibility();
    setupUi(this);
    // Find, Replace and Go to Line in the pane, with their keys.
    new PaneSearch(*Memo1);
    // Print and Print Preview, with Ctrl+P; each page is headed with the file's name.
    m_print = new PanePrint(*Memo1);
    setWindowIcon(QIcon(QStringLiteral(":/icons/window.png")));
    scaleToScreenDensity();
    Label1->adjustSize();
    // The client area scrolls once the window is smaller than the controls' extent.
    const QRect extent = clientArea->childrenRect();
    clientArea->setMinimumSize(extent.right() + 1, extent.bottom() + 1);
    OpenDialog1->setBoxes(&boxes);
    SaveDialog1->setBoxes(&boxes);

    Button1->setAccessibleName(Button1->text());
    Label1->setAccessibleName(Label1->text());

    new ArrowNavigation({Memo1, VrDemoButton1, VrDemoButton3, VrDemoButton4, Button1},
                        {VrDemoButton1, VrDemoButton3, VrDemoButton4, Button1}, this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && clientArea->isAncestorOf(now))
            scrollArea->ensureWidgetVisible(now, 0, 0);
    });
    connectCommands(boxes);
    connect(&m_settleTimer, &QTimer::timeout, this, &TForm1::settleFrame);
    new FileDrop({this, Memo1->viewport()}, this,
                 [this](const std::string& path) { runCommand(m_boxes, [&] { openFile(path); }); });
    // Placed before the window exists on the screen, so that it is made with this geometry, which
    // is also the normal state a start maximized or minimized is restored to. Without a window
    // manager the client area is the whole window. On X11 any later new geometry before the
    // window is mapped would ask for the normal state, where it was asked to start iconic.
    resize(outerSize);
    placeOnDesktop();
}

// The outer size stays 723 x 509, and the hover buttons' captions keep their 16 px.
void TForm1::scaleToScreenDensity()
{
    const ScreenDensity density = ScreenDensity::of(*this);
    if (!density.scales())
        return;
    QWidget* const controls[] = {Label1, Memo1, VrDemoButton1, VrDemoButton3, VrDemoButton4, Button1};
    for (QWidget* control : controls)
        control->setGeometry(density.scaled(control->geometry()));
    QWidget* const ownFonts[] = {Memo1, Label1};
    for (QWidget* control : ownFonts)
        control->setFont(density.scaled(control->font()));
}

void TForm1::connectCommands(ModalBoxes& boxes)
{
    connectCommand(VrDemoButton1, &TVrDemoButton::clicked, this, boxes, [this] { VrDemoButton1Click(VrDemoButton1); });
    connectCommand(VrDemoButton4, &TVrDemoButton::clicked, this, boxes, [this] { VrDemoButton4Click(VrDemoButton4); });
    connectCommand(VrDemoButton3, &TVrDemoButton::clicked, this, boxes, [this] { VrDemoButton3Click(VrDemoButton3); });
    connectCommand(Button1, &QPushButton::clicked, this, boxes, [this] { Button1Click(Button1); });
}

void TForm1::VrDemoButton1Click(QObject*)
{
    if (!OpenDialog1->Execute())
        return;
    const bool whole = Memo1->loadFromFile(OpenDialog1->fileName());
    m_print->setDocumentName(QFileInfo(OpenDialog1->fileName()).fileName());
    if (!whole)
        reportGrowingFile(QFile::encodeName(OpenDialog1->fileName()).toStdString());
}

void TForm1::openFile(const std::string& path)
{
    // Remembered before the load, which may fail, as a confirmed dialog remembers it.
    OpenDialog1->setFileName(QFile::decodeName(QByteArray::fromStdString(path)));
    const bool whole = Memo1->loadFromFile(path);
    m_print->setDocumentName(QFileInfo(OpenDialog1->fileName()).fileName());
    if (!whole)
        reportGrowingFile(path);
}

void TForm1::readFilesIn(const TextCodec& codec)
{
    Memo1->setLoadCodec(codec);
}

// A file that another program is still writing is read as far as it reached when it was
// opened, never on without end; the user learns that the text may not be all of it.
void TForm1::reportGrowingFile(const std::string& path)
{
    m_boxes.showMessage(QString::fromUtf8(growingFileMessage).arg(showablePath(path)));
}

void TForm1::VrDemoButton4Click(QObject*)
{
    if (!SaveDialog1->Execute())
        return;
    Memo1->saveToFile(SaveDialog1->fileName());
    m_print->setDocumentName(QFileInfo(SaveDialog1->fileName()).fileName());
}

void TForm1::VrDemoButton3Click(QObject*)
{
    close();
}

void TForm1::Button1Click(QObject*)
{
    for (const char* message : infoMessages)
        m_boxes.showMessage(QString::fromUtf8(message));
}

void TForm1::showEvent(QShowEvent* event)
{
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        // A window manager would give the new window the keyboard; without one, nothing does,
        // and typed keys would reach no window until the user clicks it. A window that starts
        // minimized stays in its taskbar entry: activating it would bring it up.
        if (!isMinimized())
            activateWindow();
        m_settlePending = true;
        settleOnceNormal();
    }
    QWidget::showEvent(event);
}

void TForm1::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange)
        settleOnceNormal();
    QWidget::changeEvent(event);
}

// The frame can be told after the last event the window gets for a while: look again until the
// window has stayed put for a moment, so that an idle window stops waking up. A frame is fitted
// only in the normal state, so a window that starts maximized or minimized settles once it is
// first restored.
void TForm1::settleOnceNormal()
{
    if (!m_settlePending || (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    m_settlePending = false;
    m_settleTimer.start(100);
}

bool TForm1::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Paint:
    case QEvent::Enter:
    case QEvent::WindowActivate:
        // Once settled, only a frame that was fitted is watched for a change: without a window
        // manager each look would ask the X server.
        if (m_settleTimer.isActive() || m_fittedFrame.isValid())
            fitFrame();
        break;
    default:
        break;
    }
    return handled;
}

// Where the frame's top-left corner belongs: centred on the desktop.
QPoint TForm1::framePosition() const
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    return mainWindowPosition(screen->virtualGeometry().size(), outerSize);
}

void TForm1::placeOnDesktop()
{
    move(framePosition());
}

// The window manager tells the frame's size only once the window is up, without an event of
// its own; then the outer size becomes 723 x 509 and the frame goes where the window was meant
// to. A frame told in parts is fitted again once it changes, and while the window settles in
// a window manager may still move it back where it was first put, so it is moved again, a few
// times at most: a window manager with its own idea cannot start a loop.
bool TForm1::fitFrame()
{
    constexpr int mostFits = 4;
    if (m_frameFits >= mostFits || !isVisible() || isMaximized() || isMinimized())
        return false;
    const QMargins margins = windowManagerFrame(*this);
    const QSize frame(margins.left() + margins.right(), margins.top() + margins.bottom());
    if (frame.isNull())
        return false;
    // The client's own geometry, so that where the frame goes does not hang on Qt having
    // heard of the frame yet.
    const QRect target(framePosition() + QPoint(margins.left(), margins.top()), outerSize - frame);
    if (frame != m_fittedFrame) {
        ++m_frameFits;
        m_fittedFrame = frame;
        setGeometry(target);
    } else if (m_settleTimer.isActive() && geometry().topLeft() != target.topLeft()) {
        ++m_frameFits;
        setGeometry(QRect(target.topLeft(), size()));
    } else {
        return true;
    }
    return false;
}

// Settled once the frame has been where it belongs for three looks in a row, or after three
// seconds whatever the window manager does.
void TForm1::settleFrame()
{
    m_quietLooks = fitFrame() ? m_quietLooks + 1 : 0;
    if (m_quietLooks >= 3 || ++m_settleLooks >= 30)
        m_settleTimer.stop();
}
