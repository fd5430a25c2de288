#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <cmath>

#include "fakeboxes.h"
#include "controls/hoverbutton.h"
#include "tform1.h"

// The window on a screen of 144 DPI, its font there a font whose "0" is not 13 px high. CTest
// runs it twice: with Qt's high-DPI scaling off, where the window follows its font by the rule
// (positions, sizes and the pane's and the label's fonts by new height / 13); and with Qt's
// scaling on, where Qt scales everything evenly and the window stands as designed.
class tst_Density : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void controlsScaleByTheWindowFont_data();
    void controlsScaleByTheWindowFont();
    void textPaneAndLabelFontsScale_data();
    void textPaneAndLabelFontsScale();
    void outerSizeAndHoverCaptionsStay();

private:
    bool qtScales() const { return qgetenv("QUILLSTONE_DENSITY_CASE") == "qt-scaled"; }
    int scaled(int designed) const { return int(std::lround(double(designed) * m_textHeight / 13)); }

    int m_textHeight = 13;
    FakeBoxes m_boxes;
    std::unique_ptr<TForm1> m_form;
};

void tst_Density::initTestCase()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPointSize(8);
    const QWidget onTheScreen;
    const int zeroHeight = QFontMetrics(windowFont, &onTheScreen).boundingRect(QStringLiteral("0")).height();
    if (qtScales()) {
        QCOMPARE(screen->devicePixelRatio(), 1.5);
        QCOMPARE(screen->logicalDotsPerInchY(), 96.0);
        QCOMPARE(zeroHeight, 13);
    } else {
        QCOMPARE(screen->devicePixelRatio(), 1.0);
        QCOMPARE(screen->logicalDotsPerInchY(), 144.0);
        QVERIFY2(zeroHeight != 13, "the window font's \"0\" is 13 px high at 144 DPI");
        m_textHeight = zeroHeight;
    }
}

void tst_Density::init()
{
    m_boxes = FakeBoxes();
    m_form = std::make_unique<TForm1>(m_boxes);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void tst_Density::cleanup()
{
    m_form.reset();
}

void tst_Density::controlsScaleByTheWindowFont_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("designed");
    QTest::newRow("Memo1") << "Memo1" << QRect(0, 0, 489, 465);
    QTest::newRow("VrDemoButton1") << "VrDemoButton1" << QRect(520, 256, 169, 49);
    QTest::newRow("VrDemoButton3") << "VrDemoButton3" << QRect(520, 416, 169, 41);
    QTest::newRow("VrDemoButton4") << "VrDemoButton4" << QRect(520, 336, 169, 49);
    QTest::newRow("Button1") << "Button1" << QRect(552, 144, 97, 65);
}

// Each edge by the rule, so that the gaps between controls scale with them.
void tst_Density::controlsScaleByTheWindowFont()
{
    QFETCH(QString, name);
    QFETCH(QRect, designed);
    const QRect expected(QPoint(scaled(designed.left()), scaled(designed.top())),
                         QPoint(scaled(designed.left() + designed.width()) - 1,
                                scaled(designed.top() + designed.height()) - 1));
    QCOMPARE(m_form->findChild<QWidget*>(name)->geometry(), expected);

    // The label keeps its top-left corner and is sized to its text.
    const auto* label = m_form->findChild<QLabel*>(QStringLiteral("Label1"));
    QCOMPARE(label->pos(), QPoint(scaled(504), scaled(16)));
    QCOMPARE(label->size(), label->sizeHint());
}

void tst_Density::textPaneAndLabelFontsScale_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("designedPixels");
    QTest::newRow("text pane") << "Memo1" << 11;
    QTest::newRow("label") << "Label1" << 13;
}

void tst_Density::textPaneAndLabelFontsScale()
{
    QFETCH(QString, name);
    QFETCH(int, designedPixels);
    const QFont font = m_form->findChild<QWidget*>(name)->font();
    QCOMPARE(QFontInfo(font).pixelSize(), scaled(designedPixels));
    QVERIFY(font.bold());
}

void tst_Density::outerSizeAndHoverCaptionsStay()
{
    QTRY_COMPARE(m_form->frameGeometry().size(), QSize(723, 509));
    for (const TVrDemoButton* button : m_form->findChildren<TVrDemoButton*>()) {
        QCOMPARE(QFontInfo(button->fontEnter()).pixelSize(), 16);
        QCOMPARE(QFontInfo(button->fontLeave()).pixelSize(), 16);
    }
    // The client area scrolls over the controls once they reach past it.
    const QWidget* clientArea = m_form->findChild<QWidget*>(QStringLiteral("clientArea"));
    QVERIFY(clientArea->minimumWidth() >= scaled(520 + 169));
    QCOMPARE(clientArea->minimumHeight(), scaled(0 + 465));
}

QTEST_MAIN(tst_Density)
#include "tst_density.moc"
