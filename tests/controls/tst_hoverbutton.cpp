// Mouse input goes through the window system layer, as the real pointer's does: that is where
// Qt gives the pressed widget the mouse, holds Enter and Leave back, and makes double clicks.
#define QTEST_QPA_MOUSE_HANDLING

#include "controls/hoverbutton.h"
#include "paintcounter.h"
#include "ui_hoverbuttonform.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

// A window as the program lays it out: a text field that holds the focus, one hover button,
// and a bystander whose repaint tells when the window's pending updates have been painted.
struct Form {
    // Builds the window in the order text field, button, bystander; Qt's default tab order follows
    // creation order, which focusOnlyWhenAsked relies on when it adds a second field after them.
    // The window is shown here, but callers still go through showForm to wait for activation
    // before sending any input.
    Form()
    {
        window.resize(400, 200);
        edit = new QLineEdit(&window);
        edit->setGeometry(10, 10, 150, 24);
        button = new TVrDemoButton(&window);
        // 169 by 49 is also the size the looks tests give a bare button, so pixel positions such
        // as the inner rectangle, from (3,3) to (165,45), mean the same in both kinds of test.
        button->setGeometry(100, 80, 169, 49);
        button->setCaption(QStringLiteral("Save as ..."));
        bystander = new QWidget(&window);
        bystander->setGeometry(300, 10, 20, 20);
        window.show();
    }

    // Centre in window coordinates: right edge 268 and bottom edge 128 give ((100+268)/2,
    // (80+128)/2) = (184, 104).
    QPoint onButton() const { return button->geometry().center(); }
    // Inside the window but clear of the text field and the button, so the pointer there is over
    // neither.
    static QPoint offButton() { return QPoint(20, 170); }

    QWidget window;
    // The child widgets are deleted by window, their parent, so these pointers stay valid for
    // exactly as long as the Form does.
    QLineEdit* edit;
    TVrDemoButton* button;
    QWidget* bystander;
};

// Unknown: pixels that are none of the three, so that no row passes on a face drawn wrongly.
enum class Bevel { Raised, Sunken, None, Unknown };

// QTest calls this overload to print Bevel values when a QCOMPARE fails and frees the string with
// delete[], hence the qstrdup copy. The index is the enumerator's value, so names must list the
// enumerators in declaration order.
char* toString(Bevel bevel)
{
    static const char* const names[] = {"Raised", "Sunken", "None", "Unknown"};
    return qstrdup(names[static_cast<int>(bevel)]);
}

// Where the button's painted pixels say it stands; read from an image of the button alone.
struct Look {
    // Converting to RGB32 makes every pixel() read opaque, as 0xffRRGGBB, which is what
    // QColor::rgb() returns, so colours can be compared with plain ==.
    Look(const QImage& image, const TVrDemoButton& button) : image(image.convertToFormat(QImage::Format_RGB32)), button(button) {}

    // The corner pixel belongs to the outline in every state, raised, sunken or flat.
    QColor outline() const { return image.pixelColor(0, 0).toRgb(); }

    Bevel bevel() const
    {
        // Just inside the 1-pixel outline: the top-left and the bottom-right of the bevel.
        const QRgb topLeft = image.pixel(1, image.height() / 2);
        // For a 169 by 49 image the two samples are (1, 24) and (167, 24); x = 1 is the first
        // pixel inside an outline 1 pixel wide, the default width.
        const QRgb bottomRight = image.pixel(image.width() - 2, image.height() / 2);
        // Exact equality: the bevel has to be drawn in exactly these colours, with no blending at
        // the sampled points.
        const QRgb light = button.highlightColor().rgb();
        const QRgb dark = button.shadowColor().rgb();
        if (topLeft == light && bottomRight == dark)
            return Bevel::Raised;
        if (topLeft == dark && bottomRight == light)
            return Bevel::Sunken;
        // A flat button draws no bevel, so both samples fall on the face colour.
        if (topLeft == button.color().rgb() && bottomRight == button.color().rgb())
            return Bevel::None;
        // The two sampled values go to the log in hex, so a failing row shows what was drawn
        // instead.
        qWarning() << "unexpected bevel" << Qt::hex << topLeft << bottomRight;
        return Bevel::Unknown;
    }

    // Inside the outline and the bevel, where only the face and the caption are drawn.
    QRect inner() const { return image.rect().adjusted(3, 3, -3, -3); }

    // inkBounds stays a null rectangle when no pixel matches, because nothing was ever united into
    // it.
    bool hasInk(const QColor& color) const { return !inkBounds(color).isNull(); }

    // Scans every pixel of inner() and unites a 1 by 1 rectangle for each exact match, giving the
    // smallest rectangle that holds them all, in image coordinates. Matches at (10,20) and (12,25)
    // give QRect(10, 20, 3, 6).
    QRect inkBounds(const QColor& color) const
    {
        const QRgb wanted = color.rgb();
        QRect bounds;
        const QRect area = inner();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.pixel(x, y) == wanted)
                    bounds |= QRect(x, y, 1, 1);
        return bounds;
    }

    QImage image;
    // Held by reference, so a Look must not outlive the button it reads its colours from.
    const TVrDemoButton& button;
};

Look lookOf(const TVrDemoButton& button)
{
    // grab() is not const, hence the const_cast. It renders the widget afresh into a pixmap, so
    // the result follows the button's current state even if the screen has not been updated yet.
    return Look(const_cast<TVrDemoButton&>(button).grab().toImage(), button);
}

// What the screen shows of the button now: the window's flushed pixels, not a fresh rendering.
Look screenLookOf(const Form& form)
{
    // Grabs the real window contents. Copying the button's geometry out of it works because the
    // button is a direct child of the window, so that geometry is already in window coordinates.
    const QPixmap shot = form.window.screen()->grabWindow(form.window.winId());
    return Look(shot.toImage().copy(form.button->geometry()), *form.button);
}

// Goes to whichever widget has the focus, so Space reaches the text field rather than the button
// unless the button was focused first; the "Space without the focus" row depends on that.
void sendSpace(QEvent::Type type, bool autoRepeat)
{
    QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), autoRepeat);
    QApplication::sendEvent(QApplication::focusWidget(), &event);
}

// Plays paths of user actions on a form, keeping track of the pointer, which starts off the
// button. "enter" and "leave" are the bare notifications, without a pointer move.
class User {
public:
    // Keeps the form by reference: the User must be destroyed before the Form, which every test
    // ensures by declaring it afterwards.
    explicit User(Form& form) : m_form(form) {}

    void play(const QString& path)
    {
        // Steps are separated by spaces; runs of spaces give no empty step.
        for (const QString& step : path.split(u' ', Qt::SkipEmptyParts))
            act(step);
    }

    // Nothing held for the next test.
    ~User()
    {
        // Releases any button still held at the current pointer position, so a press left open by
        // a path cannot carry over into the next test's window.
        for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
            if (QApplication::mouseButtons() & button)
                QTest::mouseRelease(&m_form.window, button, {}, m_pointer);
    }

private:
    void act(const QString& step)
    {
        QWidget* window = &m_form.window;
        if (step == u"on" || step == u"off") {
            m_pointer = step == u"on" ? m_form.onButton() : Form::offButton();
            QTest::mouseMove(window, m_pointer);
        } else if (step == u"nudge") {
            // Moves by (3, 2) from wherever the pointer is: starting on the button at (184, 104)
            // it stays on it at (187, 106), so a move happens without crossing the button's edge.
            m_pointer += QPoint(3, 2);
            QTest::mouseMove(window, m_pointer);
        } else if (step == u"press" || step == u"rpress" || step == u"mpress") {
            // buttonOf picks the left, right or middle button from the step's name.
            QTest::mousePress(window, buttonOf(step), {}, m_pointer);
        } else if (step == u"release" || step == u"rrelease" || step == u"mrelease") {
            QTest::mouseRelease(window, buttonOf(step), {}, m_pointer);
        } else if (step == u"dclick") {
            // Goes through the window system layer like the other mouse steps; the "double click"
            // row expects two clicks from it.
            QTest::mouseDClick(window, Qt::LeftButton, {}, m_pointer);
        } else if (step == u"enter") {
            // The local position (5,5) is inside the button. No pointer move is sent, so m_pointer
            // stays where it was.
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(m_form.button, &enter);
        } else if (step == u"leave") {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(m_form.button, &leave);
        } else if (step == u"focus") {
            // setFocus reaches the button even though Tab and a click do not give it the focus;
            // every "focus" step relies on that.
            m_form.button->setFocus(Qt::OtherFocusReason);
        } else if (step == u"blur") {
            // Moving the focus into the text field is how "blur" takes it away from the button.
            m_form.edit->setFocus(Qt::OtherFocusReason);
        } else if (step == u"space") {
            sendSpace(QEvent::KeyPress, false);
        } else if (step == u"repeat") {
            // A held key: the window system repeats it as release and press pairs.
            sendSpace(QEvent::KeyRelease, true);
            // Both events of the pair carry autoRepeat true; only the first "space" step sends a
            // press with false.
            sendSpace(QEvent::KeyPress, true);
        } else if (step == u"spaceup") {
            sendSpace(QEvent::KeyRelease, false);
        } else {
            // QFAIL returns from act alone, so play goes on with the remaining steps, but the test
            // is already recorded as failed.
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }

    // "rpress" and "rrelease" give the right button; "release" also starts with r, and the
    // equality test sends it to the left. "mpress" and "mrelease" give the middle button, "press"
    // the left.
    static Qt::MouseButton buttonOf(const QString& step)
    {
        if (step.startsWith(u'r'))
            return step == u"release" ? Qt::LeftButton : Qt::RightButton;
        return step.startsWith(u'm') ? Qt::MiddleButton : Qt::LeftButton;
    }

    Form& m_form;
    // Starts where showForm leaves the real pointer, off the button.
    QPoint m_pointer = Form::offButton();
};

// Shows the form with the focus in the text field and the pointer off the button.
bool showForm(Form& form)
{
    // The window has to be active before keys and focus can land; returning false lets callers
    // turn a window that never activates into a failure through QVERIFY.
    form.window.activateWindow();
    if (!QTest::qWaitForWindowActive(&form.window))
        return false;
    form.edit->setFocus(Qt::OtherFocusReason);
    QTest::mouseMove(&form.window, Form::offButton());
    // Only the focus is checked; the mouse move is assumed to have arrived.
    return form.edit->hasFocus();
}

// The colours defaults_data expects for the caption under the pointer, the caption at rest and the
// outline, and the focus outline.
const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);
const QColor kBlue(0, 0, 255);

} // namespace

// Registers Bevel with the meta-type system so it can be a QTest data column and QFETCH can read
// it back.
Q_DECLARE_METATYPE(Bevel)

class tst_HoverButton : public QObject {
    Q_OBJECT

private slots:
    // Settings: defaults, the form's values and the focus policy.
    void defaults_data();
    void defaults();
    void formSetsTheSettings();
    void focusOnlyWhenAsked();

    // Mouse and keyboard paths, judged by the clicks emitted and the painted face.
    void inputPaths_data();
    void inputPaths();
    void dragOffAndBack();
    void raisedOnScreenWhenClickArrives_data();
    void raisedOnScreenWhenClickArrives();
    void pressCancelled_data();
    void pressCancelled();

    // Painting, read back from grabbed pixels.
    void looks_data();
    void looks();
    void pressedCaptionShifts();
    void captionAlignment_data();
    void captionAlignment();
    void font3DCopies();
    void sizeHintFitsCaption();

    // Repaints, counted through a bystander that flushes the window.
    void repaintsOnlyOnChange_data();
    void repaintsOnlyOnChange();

    // What screen readers are told.
    void accessibleAsButton();
    void accessibleFocusState();
};

void tst_HoverButton::defaults_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("expected");

    // Expected colours come from a fresh button's palette, so the rows hold under whatever style
    // and palette the run uses.
    const QPalette palette = TVrDemoButton().palette();
    QTest::newRow("Caption") << QByteArray("Caption") << QVariant(QString());
    QTest::newRow("FontEnterColor") << QByteArray("FontEnterColor") << QVariant(kRed);
    QTest::newRow("FontLeaveColor") << QByteArray("FontLeaveColor") << QVariant(kBlack);
    QTest::newRow("Color") << QByteArray("Color") << QVariant(palette.color(QPalette::Button));
    QTest::newRow("OutlineWidth") << QByteArray("OutlineWidth") << QVariant(1);
    QTest::newRow("OutlineColor") << QByteArray("OutlineColor") << QVariant(kBlack);
    QTest::newRow("FocusColor") << QByteArray("FocusColor") << QVariant(kBlue);
    QTest::newRow("BevelWidth") << QByteArray("BevelWidth") << QVariant(2);
    QTest::newRow("HighlightColor") << QByteArray("HighlightColor") << QVariant(palette.color(QPalette::Light));
    QTest::newRow("ShadowColor") << QByteArray("ShadowColor") << QVariant(palette.color(QPalette::Dark));
    QTest::newRow("Flat") << QByteArray("Flat") << QVariant(false);
    // fromValue keeps the enum's own type in the QVariant, so the comparison needs the property to
    // report that same type.
    QTest::newRow("TextAlignment") << QByteArray("TextAlignment") << QVariant::fromValue(TVrDemoButton::vtaCenter);
    QTest::newRow("Font3D") << QByteArray("Font3D") << QVariant::fromValue(TVrDemoButton::f3dNone);
}

// Read by name, as the form and a screen reader see them.
void tst_HoverButton::defaults()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, expected);
    TVrDemoButton button;
    // property() gives an invalid QVariant for a name the button does not have; QVERIFY2 then
    // reports that name.
    const QVariant value = button.property(property.constData());
    QVERIFY2(value.isValid(), property.constData());
    QCOMPARE(value, expected);
}

// The window's form sets the caption fonts in points; the button holds 16 px whatever the screen.
void tst_HoverButton::formSetsTheSettings()
{
    QWidget host;
    Ui::HoverButtonForm form;
    form.setupUi(&host);
    const TVrDemoButton& button = *form.VrDemoButton4;
    QCOMPARE(button.caption(), QStringLiteral("Save as ..."));
    // The accessible name follows the caption set by the form.
    QCOMPARE(button.accessibleName(), QStringLiteral("Save as ..."));
    // 16 pixels whatever the screen's resolution, although the form gives the size in points.
    QCOMPARE(button.fontEnter().pixelSize(), 16);
    QCOMPARE(button.fontLeave().pixelSize(), 16);
    QVERIFY(button.fontEnter().bold());
    QCOMPARE(button.fontEnter().family(), QStringLiteral("Arial"));
    QCOMPARE(button.fontEnterColor(), kRed);
    QCOMPARE(button.fontLeaveColor(), kBlack);

    // Untouched defaults are the same.
    const TVrDemoButton plain;
    QCOMPARE(plain.fontEnter().pixelSize(), 16);
    QVERIFY(plain.fontLeave().bold());
    // The button keeps the ordinary arrow cursor.
    QCOMPARE(plain.cursor().shape(), Qt::ArrowCursor);
}

// Tab passes the button by and a press leaves the focus alone, but setFocus() reaches it.
void tst_HoverButton::focusOnlyWhenAsked()
{
    Form form;
    // Created after the button, so in creation order it follows the button; Tab from the first
    // field landing on it shows the button was passed by.
    auto* after = new QLineEdit(&form.window);
    after->setGeometry(10, 40, 150, 24);
    after->show();
    QVERIFY(showForm(form));
    User user(form);

    QTest::keyClick(form.edit, Qt::Key_Tab);
    QVERIFY(after->hasFocus());
    // Tab from the last field wraps back to the first, again past the button.
    QTest::keyClick(after, Qt::Key_Tab);
    QVERIFY(form.edit->hasFocus());

    QSignalSpy clicks(form.button, &TVrDemoButton::clicked);
    form.edit->setText(QStringLiteral("effects"));
    // A selection from index 2, three characters long, which would be lost or moved if the press
    // took the focus.
    form.edit->setSelection(2, 3);
    user.play(QStringLiteral("on press release"));
    QCOMPARE(clicks.count(), 1);
    QVERIFY(form.edit->hasFocus());
    QCOMPARE(form.edit->selectionStart(), 2);
    QCOMPARE(form.edit->selectedText().size(), 3);

    form.button->setFocus(Qt::OtherFocusReason);
    QVERIFY(form.button->hasFocus());
    // The pointer is still over the button from the earlier "on", so this press and release click
    // again.
    user.play(QStringLiteral("press release"));
    QCOMPARE(clicks.count(), 2);
    QVERIFY(form.button->hasFocus());
}

void tst_HoverButton::inputPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<Bevel>("bevel");
    QTest::addColumn<QColor>("caption");

    const Bevel raised = Bevel::Raised;
    QTest::newRow("click") << "on press release" << 1 << raised << kRed;
    // Released off the button: no click, and the caption ends black because the pointer ended off
    // it.
    QTest::newRow("press, off, release") << "on press off release" << 0 << raised << kBlack;
    QTest::newRow("press, off, back, release") << "on press off on release" << 1 << raised << kRed;
    QTest::newRow("press, off, back, off, release") << "on press off on off release" << 0 << raised << kBlack;
    // Pressed beside the button, so the press never belongs to it; moving onto it only turns the
    // caption red.
    QTest::newRow("press beside, onto it, release") << "off press on release" << 0 << raised << kRed;
    QTest::newRow("right button") << "on rpress rrelease" << 0 << raised << kRed;
    QTest::newRow("middle button") << "on mpress mrelease" << 0 << raised << kRed;
    // A right-button press and release in between neither cancel the left press nor add a click.
    QTest::newRow("right button during a press") << "on press rpress rrelease release" << 1 << raised << kRed;
    QTest::newRow("double click") << "on dclick" << 2 << raised << kRed;
    QTest::newRow("two clicks") << "on press release press release" << 2 << raised << kRed;

    // Keyboard rows leave the pointer off the button, so the caption stays black.
    QTest::newRow("Space") << "focus space spaceup" << 1 << raised << kBlack;
    // However many release and press pairs the repeat sends, one click follows the final release.
    QTest::newRow("Space held") << "focus space repeat repeat repeat spaceup" << 1 << raised << kBlack;
    QTest::newRow("Space up alone") << "focus spaceup" << 0 << raised << kBlack;
    QTest::newRow("Space without the focus") << "space spaceup" << 0 << raised << kBlack;
    // The focus moves away while Space is down, so its release reaches the text field and the
    // button never clicks.
    QTest::newRow("focus leaves while Space is held") << "focus space blur spaceup" << 0 << raised << kBlack;
    QTest::newRow("Space during a mouse press") << "on press focus space spaceup release" << 1 << raised << kRed;
    // The mouse press and release happen while Space holds the button down: no click yet, and the
    // face is still sunken.
    QTest::newRow("mouse during a Space press") << "focus space on press release" << 0 << Bevel::Sunken << kRed;
    QTest::newRow("mouse during a Space press, Space up") << "focus space on press release spaceup" << 1 << raised << kRed;
}

// The caption follows where the pointer ended.
void tst_HoverButton::inputPaths()
{
    QFETCH(QString, path);
    QFETCH(int, clicks);
    QFETCH(Bevel, bevel);
    QFETCH(QColor, caption);

    Form form;
    QVERIFY(showForm(form));
    User user(form);
    QSignalSpy spy(form.button, &TVrDemoButton::clicked);
    user.play(path);

    QCOMPARE(spy.count(), clicks);
    const Look look = lookOf(*form.button);
    QCOMPARE(look.bevel(), bevel);
    QVERIFY(look.hasInk(caption));
    // Exactly one of red and black: the caption is never drawn in both.
    QVERIFY(!look.hasInk(caption == kRed ? kBlack : kRed));
}

// While the button holds the mouse, the pointer leaving and coming back is seen by it alone.
void tst_HoverButton::dragOffAndBack()
{
    Form form;
    auto* other = new TVrDemoButton(&form.window);
    // A 40 by 20 button at (10, 160), covering offButton at (20, 170), so every "off" step puts
    // the pointer on it.
    other->setGeometry(Form::offButton().x() - 10, Form::offButton().y() - 10, 40, 20);
    other->setCaption(QStringLiteral("x"));
    other->show();
    QVERIFY(showForm(form));
    User user(form);
    QSignalSpy clicks(form.button, &TVrDemoButton::clicked);
    QSignalSpy otherClicks(other, &TVrDemoButton::clicked);

    user.play(QStringLiteral("on press"));
    QCOMPARE(lookOf(*form.button).bevel(), Bevel::Sunken);
    QVERIFY(lookOf(*form.button).hasInk(kRed));

    user.play(QStringLiteral("off"));
    // Dragged off while pressed: raised and black, though the left button is still held.
    QCOMPARE(lookOf(*form.button).bevel(), Bevel::Raised);
    QVERIFY(lookOf(*form.button).hasInk(kBlack));
    // The other button under the pointer does not turn red, because the pressed button keeps the
    // mouse.
    QVERIFY(!lookOf(*other).hasInk(kRed));

    user.play(QStringLiteral("on"));
    QCOMPARE(lookOf(*form.button).bevel(), Bevel::Sunken);
    QVERIFY(lookOf(*form.button).hasInk(kRed));

    user.play(QStringLiteral("off release"));
    // Released off the first button, so it does not click, and the other button never got the
    // press.
    QCOMPARE(clicks.count(), 0);
    QCOMPARE(otherClicks.count(), 0);
    // Let go over the other button, which now hears the pointer.
    QVERIFY(lookOf(*other).hasInk(kRed));
    QVERIFY(!lookOf(*form.button).hasInk(kRed));
}

void tst_HoverButton::raisedOnScreenWhenClickArrives_data()
{
    QTest::addColumn<QString>("press");
    QTest::addColumn<QString>("release");
    QTest::addColumn<QColor>("caption");

    QTest::newRow("mouse") << "on press" << "release" << kRed;
    QTest::newRow("Space") << "focus space" << "spaceup" << kBlack;
}

// The command behind a click may open a modal box or fail: the screen already shows the
// raised face when it starts.
void tst_HoverButton::raisedOnScreenWhenClickArrives()
{
    QFETCH(QString, press);
    QFETCH(QString, release);
    QFETCH(QColor, caption);

    Form form;
    QVERIFY(showForm(form));
    User user(form);
    user.play(press);
    // QTRY_COMPARE polls until the window system has flushed the sunken face to the screen, so the
    // later check starts from it.
    QTRY_COMPARE(screenLookOf(form).bevel(), Bevel::Sunken);

    int clicks = 0;
    Bevel seen = Bevel::Sunken;
    bool captionSeen = false;
    // Runs inside the clicked emission, so the screen grab records what showed when a click's
    // command would start; form.button as context drops the connection with the button.
    connect(form.button, &TVrDemoButton::clicked, form.button, [&] {
        ++clicks;
        const Look look = screenLookOf(form);
        seen = look.bevel();
        captionSeen = look.hasInk(caption);
    });
    user.play(release);
    QCOMPARE(clicks, 1);
    QCOMPARE(seen, Bevel::Raised);
    QVERIFY(captionSeen);
}

void tst_HoverButton::pressCancelled_data()
{
    QTest::addColumn<QString>("cancel");
    QTest::newRow("modal box opens") << "modal";
    QTest::newRow("disabled") << "disable";
    QTest::newRow("hidden") << "hide";
}

// A press that loses its release shows the raised face and never clicks.
void tst_HoverButton::pressCancelled()
{
    QFETCH(QString, cancel);
    Form form;
    QVERIFY(showForm(form));
    User user(form);
    QSignalSpy clicks(form.button, &TVrDemoButton::clicked);
    user.play(QStringLiteral("on press"));
    QCOMPARE(lookOf(*form.button).bevel(), Bevel::Sunken);

    // Created in every branch but shown only in the "modal" one.
    QDialog box(&form.window);
    box.setModal(true);
    if (cancel == u"modal") {
        // The modal box opens while the press is held; the button has to show the raised face
        // while the box is still up.
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(lookOf(*form.button).bevel(), Bevel::Raised);
        box.hide();
    } else if (cancel == u"disable") {
        // Disabling and at once re-enabling still cancels the press.
        form.button->setEnabled(false);
        form.button->setEnabled(true);
    } else {
        form.button->hide();
        form.button->show();
    }
    QCOMPARE(lookOf(*form.button).bevel(), Bevel::Raised);
    // The release arrives after the cancel and must not produce a click.
    user.play(QStringLiteral("release"));
    QCOMPARE(clicks.count(), 0);
    QCOMPARE(lookOf(*form.button).bevel(), Bevel::Raised);
}

void tst_HoverButton::looks_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QColor>("outline");
    QTest::addColumn<Bevel>("bevel");
    QTest::addColumn<QColor>("caption");

    // An empty setup runs no steps: the button at rest.
    QTest::newRow("at rest") << "" << kBlack << Bevel::Raised << kBlack;
    QTest::newRow("pointer over it") << "enter" << kBlack << Bevel::Raised << kRed;
    QTest::newRow("pressed") << "enter press" << kBlack << Bevel::Sunken << kRed;
    QTest::newRow("focused") << "focus" << kBlue << Bevel::Raised << kBlack;
    QTest::newRow("focused and pressed") << "focus space" << kBlue << Bevel::Sunken << kBlack;
    QTest::newRow("flat at rest") << "flat" << kBlack << Bevel::None << kBlack;
    // Under the pointer a flat button shows the raised bevel.
    QTest::newRow("flat under the pointer") << "flat enter" << kBlack << Bevel::Raised << kRed;
    // The invalid QColor marks the disabled row; looks() then checks for the etched caption
    // instead.
    QTest::newRow("disabled") << "disable" << kBlack << Bevel::Raised << QColor();
}

// Drawn from state alone: each state is set directly, without a window around the button.
void tst_HoverButton::looks()
{
    QFETCH(QString, setup);
    QFETCH(QColor, outline);
    QFETCH(Bevel, bevel);
    QFETCH(QColor, caption);

    // Never shown: grab() renders it without a window.
    TVrDemoButton button;
    button.resize(169, 49);
    button.setCaption(QStringLiteral("open effects.fxp"));
    // Unknown words are skipped here, unlike in User::act.
    for (const QString& step : setup.split(u' ', Qt::SkipEmptyParts)) {
        if (step == u"enter") {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(&button, &enter);
        } else if (step == u"press") {
            // A left press at (5,5) with no release after it, so the button is still pressed when
            // grabbed.
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, {});
            QApplication::sendEvent(&button, &press);
        } else if (step == u"focus") {
            // A FocusIn event sent straight to the button; the application's focus widget does not
            // change.
            QFocusEvent focusIn(QEvent::FocusIn, Qt::OtherFocusReason);
            QApplication::sendEvent(&button, &focusIn);
        } else if (step == u"space") {
            QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QApplication::sendEvent(&button, &space);
        } else if (step == u"flat") {
            button.setFlat(true);
        } else if (step == u"disable") {
            button.setEnabled(false);
        }
    }

    const Look look = lookOf(button);
    QCOMPARE(look.outline(), outline);
    QCOMPARE(look.bevel(), bevel);
    if (caption.isValid()) {
        QVERIFY(look.hasInk(caption));
        QVERIFY(!look.hasInk(caption == kRed ? kBlack : kRed));
    } else {
        // Etched in the bevel's colours, neither black nor red.
        QVERIFY(!look.hasInk(kBlack));
        QVERIFY(!look.hasInk(kRed));
        QVERIFY(look.hasInk(button.shadowColor()));
    }
    // The face is the button colour all round the caption.
    QCOMPARE(look.image.pixel(look.inner().topLeft()), button.color().rgb());
    QCOMPARE(look.image.pixel(look.inner().bottomRight()), button.color().rgb());
}

void tst_HoverButton::pressedCaptionShifts()
{
    Form form;
    QVERIFY(showForm(form));
    User user(form);
    user.play(QStringLiteral("on"));
    // Red ink bounds with the pointer over the button, before the press.
    const QRect atRest = lookOf(*form.button).inkBounds(kRed);
    user.play(QStringLiteral("press"));
    const QRect pressed = lookOf(*form.button).inkBounds(kRed);
    user.play(QStringLiteral("release"));
    // Without red ink the comparison below would compare two empty rectangles and pass on nothing.
    QVERIFY(!atRest.isEmpty());
    // Pressed, the caption moves one pixel right and one down: ink at QRect(40, 15, 90, 18)
    // becomes QRect(41, 16, 90, 18).
    QCOMPARE(pressed, atRest.translated(1, 1));
}

void tst_HoverButton::captionAlignment_data()
{
    QTest::addColumn<TVrDemoButton::CaptionAlignment>("alignment");
    QTest::newRow("left") << TVrDemoButton::vtaLeft;
    QTest::newRow("centre") << TVrDemoButton::vtaCenter;
    QTest::newRow("right") << TVrDemoButton::vtaRight;
}

// Within the button less 3 pixels; the glyphs' side bearings allow a few pixels of slack.
void tst_HoverButton::captionAlignment()
{
    QFETCH(TVrDemoButton::CaptionAlignment, alignment);
    TVrDemoButton button;
    button.resize(169, 49);
    button.setCaption(QStringLiteral("Save as ..."));
    button.setTextAlignment(alignment);
    const QRect ink = lookOf(button).inkBounds(kBlack);
    QVERIFY(!ink.isEmpty());

    const int slack = 3;
    // For a 49-pixel button the centre row is 24, so the ink's centre must lie in rows 21 to 27.
    QVERIFY2(qAbs(ink.center().y() - button.height() / 2) <= slack, qPrintable(QString::number(ink.center().y())));
    switch (alignment) {
    case TVrDemoButton::vtaLeft:
        // The caption's left edge lies in columns 3 to 6.
        QVERIFY(ink.left() >= 3 && ink.left() <= 3 + slack);
        break;
    case TVrDemoButton::vtaCenter:
        // For a width of 169 the centre column is 84, so the ink's centre must lie in columns 81
        // to 87.
        QVERIFY(qAbs(ink.center().x() - button.width() / 2) <= slack);
        break;
    case TVrDemoButton::vtaRight:
        // For a width of 169 the right edge lies in columns 162 to 165; 165 is the last column
        // inside the 3-pixel margin.
        QVERIFY(ink.right() <= button.width() - 4 && ink.right() >= button.width() - 4 - slack);
        break;
    }
}

// The form uses f3dNone only: a single copy of the caption and none in the 3D colours.
void tst_HoverButton::font3DCopies()
{
    TVrDemoButton button;
    button.resize(169, 49);
    button.setCaption(QStringLiteral("Close Programm"));
    // Colours drawn nowhere else, so any ink found in them belongs to a 3D copy of the caption.
    const QColor green(0, 255, 0);
    const QColor magenta(255, 0, 255);
    button.setHighlightColor(green);
    button.setShadowColor(magenta);
    QVERIFY(!lookOf(button).hasInk(green));
    QVERIFY(!lookOf(button).hasInk(magenta));

    // Raised: the light copy shows up and left of the caption, the dark one down and right.
    button.setFont3D(TVrDemoButton::f3dRaised);
    const Look raised = lookOf(button);
    // The black caption's centre is the reference point for both modes below.
    const QPoint caption = raised.inkBounds(kBlack).center();
    QVERIFY(raised.inkBounds(green).center().x() < caption.x());
    QVERIFY(raised.inkBounds(green).center().y() < caption.y());
    QVERIFY(raised.inkBounds(magenta).center().x() > caption.x());
    QVERIFY(raised.inkBounds(magenta).center().y() > caption.y());

    button.setFont3D(TVrDemoButton::f3dSunken);
    const Look sunken = lookOf(button);
    // Sunken reverses the copies: the dark one above the caption and the light one below.
    QVERIFY(sunken.inkBounds(magenta).center().y() < caption.y());
    QVERIFY(sunken.inkBounds(green).center().y() > caption.y());
}

void tst_HoverButton::sizeHintFitsCaption()
{
    TVrDemoButton button;
    button.setCaption(QStringLiteral("open effects.fxp, and a good deal more"));
    const QSize hint = button.sizeHint();
    // A longer caption has to give a wider hint than an empty button's.
    QVERIFY(hint.width() > TVrDemoButton().sizeHint().width());
    button.resize(hint);

    // Pressed is where the caption reaches furthest; it still keeps 3 pixels from every edge.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(&button, &press);
    const QRect ink = lookOf(button).inkBounds(kBlack);
    QVERIFY(!ink.isEmpty());
    // Every pixel of ink stays inside the 3-pixel margin.
    QVERIFY(button.rect().adjusted(3, 3, -3, -3).contains(ink));
    // The ink may be at most 4 pixels narrower than the caption's advance in the leave font,
    // allowing for side bearings; a caption cut short would fall below that.
    QVERIFY(ink.width() >= QFontMetrics(button.fontLeave()).horizontalAdvance(button.caption()) - 4);
}

void tst_HoverButton::repaintsOnlyOnChange_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("again");

    QTest::newRow("Enter twice") << "enter" << "enter";
    QTest::newRow("Leave twice") << "enter leave" << "leave";
    // "nudge" keeps the pointer on the button, so nothing drawn changes.
    QTest::newRow("pointer moves over it") << "on" << "nudge";
    QTest::newRow("pointer moves while pressed") << "on press" << "nudge";
    // Pressed and already off the button; further moves off change nothing.
    QTest::newRow("pointer moves off while pressed") << "on press off" << "nudge";
    QTest::newRow("focus twice") << "focus" << "focus";
    QTest::newRow("Space repeats") << "focus space" << "repeat";
    QTest::newRow("same caption") << "caption" << "caption";
    // The face is already raised and the caption black after moving off, so the release changes
    // nothing drawn.
    QTest::newRow("released after moving off") << "on press off" << "release";
    // The right button's press and release change nothing drawn on a button under the pointer.
    QTest::newRow("right button") << "on" << "rpress rrelease";
}

// The first step changes the state and repaints; the second changes nothing and must not.
void tst_HoverButton::repaintsOnlyOnChange()
{
    QFETCH(QString, first);
    QFETCH(QString, again);

    Form form;
    QVERIFY(showForm(form));
    User user(form);
    // Both counters see only paints that happen from here on.
    PaintCounter buttonPaints(form.button);
    PaintCounter bystanderPaints(form.bystander);

    // The bystander's repaint flushes every update the window has pending, the button's too.
    const auto settle = [&] {
        bystanderPaints.paints = 0;
        form.bystander->update();
        // Waits until the bystander has painted, by which time the button's pending update has
        // been painted too.
        QTRY_VERIFY(bystanderPaints.paints > 0);
    };

    // "caption" sets the caption to "Close Programm".
    const auto run = [&](const QString& steps) {
        if (steps == u"caption")
            form.button->setCaption(QStringLiteral("Close Programm"));
        else
            user.play(steps);
    };
    run(first);
    settle();
    // The first step has to repaint; otherwise the zero below would prove nothing.
    QVERIFY(buttonPaints.paints > 0);
    buttonPaints.paints = 0;

    run(again);
    settle();
    QCOMPARE(buttonPaints.paints, 0);
}

void tst_HoverButton::accessibleAsButton()
{
    TVrDemoButton button;
    button.setCaption(QStringLiteral("open effects.fxp"));
    // The interface belongs to QAccessible's cache and is not deleted here.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&button);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Button);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("open effects.fxp"));
    button.setCaption(QStringLiteral("Close Programm"));
    // The name follows later changes of the caption.
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Close Programm"));

    QAccessibleActionInterface* actions = accessible->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    QSignalSpy clicks(&button, &TVrDemoButton::clicked);
    // Invoking the press action emits one click, as a mouse click would.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(clicks.count(), 1);
}

// The arrow keys reach the button, so screen readers are told it can take the focus, though
// Tab and a click never give it.
void tst_HoverButton::accessibleFocusState()
{
    Form form;
    QVERIFY(showForm(form));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(form.button);
    QVERIFY(accessible);
    // Focusable although neither Tab nor a click gives the button the focus.
    QVERIFY(accessible->state().focusable);
    QVERIFY(!accessible->state().focused);
    form.button->setFocus();
    // QTRY_VERIFY waits until the focus has arrived before the state is read again.
    QTRY_VERIFY(form.button->hasFocus());
    QVERIFY(accessible->state().focusable);
    QVERIFY(accessible->state().focused);
}

// QTEST_MAIN creates the QApplication and runs every private slot, each _data slot before its
// test; QTEST_QPA_MOUSE_HANDLING routes QTest's mouse functions through the window system.
QTEST_MAIN(tst_HoverButton)
#include "tst_hoverbutton.moc"
