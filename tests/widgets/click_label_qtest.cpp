// The clickable label: which mouse gestures are a click, and the width it
// takes after a new text or font.

#include "widgets/click_label_qt.h"

#include <QSignalSpy>
#include <QtTest>

using namespace qvlk;

class ClickLabelTest : public QObject {
    Q_OBJECT

private slots:
    void clickNeedsPressAndReleaseOfTheLeftButtonOnTheLabel_data();
    void clickNeedsPressAndReleaseOfTheLeftButtonOnTheLabel();
    void widthFollowsTheTextAndFont();
};

void ClickLabelTest::clickNeedsPressAndReleaseOfTheLeftButtonOnTheLabel_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("releaseAt");
    QTest::addColumn<int>("clicks");
    // Positions are relative to the label, which is 49 by 13 pixels: (5, 5) lies on it, while
    // (200, 5) is far beyond its right edge.
    QTest::newRow("left, released on it") << int(Qt::LeftButton) << QPoint(5, 5) << 1;
    QTest::newRow("left, released beside it") << int(Qt::LeftButton) << QPoint(200, 5) << 0;
    QTest::newRow("right button") << int(Qt::RightButton) << QPoint(5, 5) << 0;
}

void ClickLabelTest::clickNeedsPressAndReleaseOfTheLeftButtonOnTheLabel()
{
    QFETCH(int, button);
    QFETCH(QPoint, releaseAt);
    QFETCH(int, clicks);

    // Must be declared before the label. Locals are destroyed in reverse order, so the label goes
    // first and the window never tries to delete an object on the stack.
    QWidget window;
    window.resize(300, 50);
    ClickLabel label(QStringLiteral("English"), &window);
    label.setGeometry(10, 10, 49, 13);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy spy(&label, &ClickLabel::clicked);
    QTest::mousePress(&label, Qt::MouseButton(button), {}, QPoint(5, 5));
    QTest::mouseRelease(&label, Qt::MouseButton(button), {}, releaseAt);
    QCOMPARE(spy.count(), clicks);
    // A click must not pull the focus away from the field that has it.
    QCOMPARE(label.focusPolicy(), Qt::NoFocus);
}

void ClickLabelTest::widthFollowsTheTextAndFont()
{
    // The window is never shown, so the width has to follow without a show or a layout.
    QWidget window;
    ClickLabel label(QStringLiteral("Label"), &window);
    label.setGeometry(8, 16, 52, 13);

    // The designed size stands until something changes.
    label.setText(QStringLiteral("Label"));
    QCOMPARE(label.geometry(), QRect(8, 16, 52, 13));

    label.setText(QStringLiteral("A much longer text than the designed width"));
    QCOMPARE(label.pos(), QPoint(8, 16));
    QCOMPARE(label.height(), 13);
    // One pixel of tolerance against the size hint; position and height must not move at all.
    QVERIFY(qAbs(label.width() - label.sizeHint().width()) <= 1);
    QVERIFY(label.width() > 52);

    const int before = label.width();
    QFont larger = window.font();
    larger.setPixelSize(30);
    window.setFont(larger); // the label takes its font from its window
    QVERIFY(label.width() > before);
    QVERIFY(qAbs(label.width() - label.sizeHint().width()) <= 1);
    // The height stays at 13 even though the font is now 30 pixels high; only the width adapts.
    QCOMPARE(label.height(), 13);
    QVERIFY(!label.wordWrap());
}

QTEST_MAIN(ClickLabelTest)
#include "click_label_qtest.moc"
