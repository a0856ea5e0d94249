// The real message boxes: what the operator sees and how each answer ends them.

#include "platform/app_title.h"
#include "platform/conversions.h"
#include "support/platform_input.h"
#include "widgets/boxes.h"
#include "widgets/boxes_qt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace qvlk;
using namespace qvlk::test;

namespace {

// Holds characters outside ASCII as UTF-8, so comparisons with a QString go through
// QString::fromUtf8.
const char* const title = "QV-LK设置工具";

// What the test saw of a box while it was up.
struct SeenBox {
    // Tells a box that never came from one that really had these default values, so tests check it
    // first.
    bool found = false;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
    QString escapeButton;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    // Only compared with the address of the owner window, never followed.
    QWidget* parent = nullptr;
};

// A box without a default or escape button gives an empty text, so the comparison fails instead of
// the test crashing on a null pointer.
QString textOf(const QAbstractButton* button) { return button ? button->text() : QString(); }

} // namespace

// A modal box holds up the code that opened it until it is answered. Each test therefore arms
// whenBoxShows() first, then makes the call that opens the box, and looks at seen_ and leftOpen()
// once that call has returned.
class BoxesTest : public QObject {
    Q_OBJECT

private:
    // Kept after the box has gone, because leftOpen() reads its flag. Arming again replaces it.
    std::unique_ptr<WhenBoxShows> watch_;
    QWidget owner_;
    SeenBox seen_;

    // Records the next modal message box and answers it as the operator would.
    void whenBoxShows(const QString& how)
    {
        // Clears what an earlier box left, which could otherwise pass for the next one.
        seen_ = SeenBox();
        // The callback runs after this function has returned, so it keeps its own copy of how.
        watch_ = std::make_unique<WhenBoxShows>([this, how](QMessageBox& box) {
            // Everything is recorded before the answer is given, because the answer may end the
            // box.
            seen_.found = true;
            seen_.caption = box.windowTitle();
            seen_.icon = box.icon();
            for (const QAbstractButton* b : box.buttons())
                seen_.buttons << b->text();
            seen_.defaultButton = textOf(box.defaultButton());
            seen_.escapeButton = textOf(box.escapeButton());
            seen_.text = box.text();
            seen_.format = box.textFormat();
            seen_.parent = box.parentWidget();
            answer(box, how);
        });
    }

    // Whether the last box stayed up after its answer.
    bool leftOpen() const { return watch_ && watch_->leftOpen; }

    // A kind not listed opens no box, so the test fails on seen_.found. The result of confirm() is
    // dropped here; confirmAnswers() checks it.
    void show(const QString& kind, const std::string& text)
    {
        if (kind == "error")
            realBoxes().error(text);
        else if (kind == "confirm")
            realBoxes().confirm(text);
        else if (kind == "message")
            realBoxes().message(text);
        else if (kind == "errorReport")
            realBoxes().errorReport(text);
        else if (kind == "portMessage")
            realBoxes().portMessage(text);
    }

private slots:
    void initTestCase()
    {
        // Set once for all tests. The rows that expect the application's title as caption depend
        // on it.
        setAppTitle(title);
        owner_.resize(300, 200);
        owner_.show();
    }

    // The boxes take their owner from the active window.
    void init()
    {
        // Activation is up to the window system and may come later, so the wait is needed. If it
        // fails, QtTest skips the test function.
        owner_.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&owner_));
    }

    // Runs after each data row, also after a failed one, so neither a watcher nor a replaced set
    // of boxes reaches the next.
    void cleanup()
    {
        watch_.reset();
        setBoxes(nullptr);
    }

    void looks_data()
    {
        QTest::addColumn<QString>("kind");
        // The text as UTF-8 bytes, as the boxes take it; the column "shown" is the same text as
        // the box should display it.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("shown");
        // Whether the box should have the active window as its parent. The port message is the one
        // row that expects none.
        QTest::addColumn<bool>("owned");

        const QStringList ok{"OK"};
        const QString app = QString::fromUtf8(title);
        // clang-format off
        QTest::newRow("error") << "error" << QByteArray("Write failure!") << "Error"
                               << int(QMessageBox::Critical) << ok << "Write failure!" << true;
        // The pair \n\r must come out as a single \n. The text stays UTF-8 on the way in and is
        // compared as a QString.
        QTest::newRow("confirm, LF CR is one break")
            << "confirm" << QByteArray("模块最接近的频率是433.92\n\r使用这个设置吗？") << "Confirm"
            << int(QMessageBox::Question) << QStringList{"&Yes", "&No"}
            << QString::fromUtf8("模块最接近的频率是433.92\n使用这个设置吗？") << true;
        // Of the breaks \r\n, \n\n and \r only the first changes, to \n. The tag has to appear as
        // typed.
        QTest::newRow("message, CR LF is one break, lone breaks stay")
            << "message" << QByteArray("a\r\nb\n\nc\rd <b>e</b>") << app << int(QMessageBox::NoIcon)
            << ok << "a\nb\n\nc\rd <b>e</b>" << true;
        QTest::newRow("error report appends a full stop")
            << "errorReport" << QByteArray("'$' is not a valid integer value") << app
            << int(QMessageBox::Critical) << ok << "'$' is not a valid integer value." << true;
        // This text ends in an exclamation mark and is shown as it is; the one above ends in a
        // letter and gets a full stop.
        QTest::newRow("error report after a full stop")
            << "errorReport" << QByteArray("Read failure!") << app << int(QMessageBox::Critical)
            << ok << "Read failure!" << true;
        // clang-format on
        // A blank, not an empty title: the title bar shows no text on every platform.
        // clang-format off
        QTest::newRow("port message") << "portMessage" << QByteArray("打开通讯端口错误!") << " "
                                      << int(QMessageBox::NoIcon) << ok
                                      << QString::fromUtf8("打开通讯端口错误!") << false;
        // clang-format on
    }

    void looks()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, text);
        QFETCH(QString, caption);
        QFETCH(int, icon);
        QFETCH(QStringList, buttons);
        QFETCH(QString, shown);
        QFETCH(bool, owned);

        // The label is matched with its mnemonic mark, so the confirm row gives "click &Yes".
        whenBoxShows("click " + buttons.first());
        show(kind, text.toStdString());

        QVERIFY(seen_.found);
        QVERIFY(!leftOpen());
        QCOMPARE(seen_.caption, caption);
        QCOMPARE(int(seen_.icon), icon);
        QCOMPARE(seen_.buttons, buttons);
        // Enter answers with the first button; Esc with the last.
        QCOMPARE(seen_.defaultButton, buttons.first());
        // With a single button the first is also the last, so OK answers both keys. In the confirm
        // box Esc means "&No".
        QCOMPARE(seen_.escapeButton, buttons.last());
        QCOMPARE(seen_.text, shown);
        QCOMPARE(seen_.format, Qt::PlainText);
        QCOMPARE(seen_.parent, owned ? &owner_ : nullptr);
    }

    void confirmAnswers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("yes");
        QTest::newRow("Enter") << "Enter" << true;
        QTest::newRow("Esc") << "Esc" << false;
        // Closing the window counts as No, just like Esc, so a setting is taken only on a clear
        // Yes.
        QTest::newRow("closing the box") << "close" << false;
        QTest::newRow("clicking Yes") << "click &Yes" << true;
        QTest::newRow("clicking No") << "click &No" << false;
    }

    void confirmAnswers()
    {
        QFETCH(QString, how);
        QFETCH(bool, yes);
        whenBoxShows(how);
        const bool answer = realBoxes().confirm("Use it?");
        QVERIFY(seen_.found);
        QVERIFY(!leftOpen());
        QCOMPARE(answer, yes);
    }

    // Esc and closing must work even though the box has no cancel button; an operator could
    // otherwise be stuck in it.
    void okBoxEndsWithEveryAnswer_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Enter") << "Enter";
        QTest::newRow("Esc") << "Esc";
        QTest::newRow("closing the box") << "close";
        QTest::newRow("clicking OK") << "click OK";
    }

    void okBoxEndsWithEveryAnswer()
    {
        QFETCH(QString, how);
        whenBoxShows(how);
        realBoxes().message("error format!");
        QVERIFY(seen_.found);
        QVERIFY(!leftOpen());
    }

    // An error escaping a handler reaches the operator through the real boxes
    // when no test boxes are in place.
    void handlerErrorShowsTheReport()
    {
        whenBoxShows("Enter");
        // runHandler() has to catch the error itself, or it would end the test. The box matches
        // what errorReport() gives: the application's title, the critical icon and a full stop
        // added to the text.
        runHandler([] { throw ConversionError("'abc' is not a valid floating point value"); });
        QVERIFY(seen_.found);
        QCOMPARE(seen_.caption, QString::fromUtf8(title));
        QCOMPARE(seen_.icon, QMessageBox::Critical);
        QCOMPARE(seen_.text, QString("'abc' is not a valid floating point value."));
    }
};

// Creates the QApplication that widgets need. The include below is required because a class with
// Q_OBJECT is defined in this source file.
QTEST_MAIN(BoxesTest)
#include "boxes_qtest.moc"
