// The console and the panel with the real boxes, keys delivered through the
// window as the platform delivers them: where the focus goes once the operator
// has answered "error format!", and the panel coming up only after its report.

#include "platform/app_title.h"
#include "shell/panel_fixture.h"
#include "support/platform_input.h"

#include <QMessageBox>
#include <QWindow>
#include <QtTest>

#include <memory>

using namespace qvlk;
using namespace qvlk::test;

namespace {

// What the operator saw of the box, and whether it was the only one.
struct Seen {
    int boxes = 0;
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool panelOnScreen = false;
};

// The focused control, or the list whose text field has the focus.
QWidget* focusedControl()
{
    QWidget* focus = QApplication::focusWidget();
    if (focus && qobject_cast<DropDownList*>(focus->parentWidget()))
        return focus->parentWidget();
    return focus;
}

} // namespace

class ConsoleRealBoxesTest : public QObject {
    Q_OBJECT

private slots:
    // What start-up sets; the plain box takes it as its caption.
    void initTestCase() { setAppTitle("QV-LK设置工具"); }
    void errorFormatReturnsTheFocus_data();
    void errorFormatReturnsTheFocus();
    void panelComesUpAfterItsReport();
};

void ConsoleRealBoxesTest::errorFormatReturnsTheFocus_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("typedCommand"); // typed into ComboBox5
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("focus");
    // clang-format off
    QTest::newRow("empty value, Enter") << "" << "" << "Enter" << "Edit1";
    QTest::newRow("operator's $, click OK") << "$12" << "" << "click OK" << "Edit1";
    QTest::newRow("no command, Esc") << "12" << "X" << "Esc" << "ComboBox5";
    // clang-format on
}

void ConsoleRealBoxesTest::errorFormatReturnsTheFocus()
{
    QFETCH(QString, value);
    QFETCH(QString, typedCommand);
    QFETCH(QString, answer);
    QFETCH(QString, focus);
    PanelOnSim w;
    setBoxes(nullptr);
    QVERIFY(w.showActive());
    w.form.Edit1->setText(value);
    if (!typedCommand.isEmpty()) {
        w.form.ComboBox5->setFocus(Qt::OtherFocusReason);
        keyTo(&w.form, Qt::Key_End);
        for (QChar c : typedCommand)
            QTest::keyClick(windowOf(&w.form), c.toLatin1());
        QCOMPARE(w.form.ComboBox5->position(), -1);
    }
    Seen seen;
    WhenBoxShows watch([&](QMessageBox& box) {
        ++seen.boxes;
        seen.caption = box.windowTitle();
        seen.text = box.text();
        seen.icon = box.icon();
        qvlk::test::answer(box, answer);
    });
    w.form.Button5->setFocus(Qt::OtherFocusReason);
    keyTo(&w.form, Qt::Key_Space);
    QTRY_VERIFY(watch.found);
    QVERIFY(!watch.leftOpen);
    QCOMPARE(seen.boxes, 1);
    QCOMPARE(seen.caption, QStringLiteral("QV-LK设置工具"));
    QCOMPARE(seen.text, QStringLiteral("error format!"));
    QCOMPARE(seen.icon, QMessageBox::NoIcon);
    // The window manager hands the activation back to the main window.
    QApplication::setActiveWindow(&w.form);
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    QCOMPARE(focusedControl() ? focusedControl()->objectName() : QString(), focus);
    QVERIFY(w.frames().empty());
    QCOMPARE(w.form.Edit1->text(), value);
}

void ConsoleRealBoxesTest::panelComesUpAfterItsReport()
{
    PanelOnSim w(sim::Options{.silent = true});
    setBoxes(nullptr);
    QVERIFY(w.showActive());
    Seen seen;
    WhenBoxShows watch([&](QMessageBox& box) {
        ++seen.boxes;
        seen.text = box.text();
        seen.icon = box.icon();
        seen.panelOnScreen = w.panel.windowHandle() && w.panel.windowHandle()->isVisible();
        qvlk::test::answer(box, "Enter");
    });
    w.form.Button8->setFocus(Qt::OtherFocusReason);
    keyTo(&w.form, Qt::Key_Space);
    QTRY_VERIFY(watch.found);
    QCOMPARE(seen.text, QStringLiteral("'$' is not a valid integer value."));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QVERIFY(!seen.panelOnScreen);
    QTRY_VERIFY(w.panel.isVisible() && w.panel.windowHandle()->isVisible());
    QCOMPARE(w.frames(), (std::vector<sim::Frame>{{0x12, 0, 0, 0}}));
    QCOMPARE(w.panel.Edit1->text(), QStringLiteral("433.92"));
    QCOMPARE(seen.boxes, 1);
}

QTEST_MAIN(ConsoleRealBoxesTest)
#include "console_real_boxes_qtest.moc"
