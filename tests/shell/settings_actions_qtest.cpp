// Write, Read and Default from the main window, on an in-memory module that
// records every frame; delay units are counted, not waited.

#include "support/window_fixture.h"

#include <QApplication>
#include <QtTest>

using namespace qvlk;
using namespace qvlk::test;

using Frames = std::vector<sim::Frame>;

// Presses Write (Button1), Read (Button2) and Default (Button4) in the main window and checks the
// frames, the counted delay units, the boxes and the dialog. Once started, each action first
// probes the module by reading register 1, and a probe word of zero ends it with its own error
// box. Write then sends registers 1, 3, 9 and 5 and the format word; Read fetches the same words
// in that order and sets the lists from them. Write also needs a selection in its lists, and that
// check comes before the probe.
class SettingsActionsTest : public QObject {
    Q_OBJECT

private slots:
    void writeSendsTheSixFramesOfTheStartupSettings();
    void readFillsTheDialog();
    void readFromAModuleThatAnswersOnlyTheProbe();
    void readDecodingNoItemLeavesTheListEmpty_data();
    void readDecodingNoItemLeavesTheListEmpty();
    void probeWordZeroStopsEachAction_data();
    void probeWordZeroStopsEachAction();
    void defaultSendsTwoFramesAndChangesNothing();
    void writeRefusesAListWithoutSelection_data();
    void writeRefusesAListWithoutSelection();
    void writeAfterReadPutsTheModuleBack();
};

void SettingsActionsTest::writeSendsTheSixFramesOfTheStartupSettings()
{
    WindowOnSim w;
    w.show();
    const QString before = w.form.LabeledEdit1->text();
    w.form.Button1->click();

    // The probe is followed by four register writes (0x13) and the format word (0x16). The
    // register order 1, 3, 9, 5 is part of the expectation, since the frames are compared as a
    // sequence.
    const Frames expected = {frame(0x12, 0x01, 0x00, 0x00), frame(0x13, 0x01, 0x80, 0xD8),
                             frame(0x13, 0x03, 0xA6, 0x20), frame(0x13, 0x09, 0x98, 0x50),
                             frame(0x13, 0x05, 0x94, 0xA0), frame(0x16, 0x00, 0x53, 0x00)};
    QCOMPARE(w.frames(), expected);
    QCOMPARE(w.delay.count(), 8);
    QVERIFY(w.boxes.shown.empty());
    QCOMPARE(w.form.LabeledEdit1->text(), before);
    // The words kept by the dialog stand in the order of the frames: registers 1, 3, 9, 5, then
    // the format word.
    QCOMPARE(w.form.params().words, (SettingsWords{0x80D8, 0xA620, 0x9850, 0x94A0, 0x5300}));
}

void SettingsActionsTest::readFillsTheDialog()
{
    WindowOnSim w;
    // In 0x80F3, bits 4 and 5 hold the band, 3 for 915, and the low nibble 3 selects 10pF. This
    // word and the one for register 9 differ from the start-up settings, so their four lists have
    // to move without help.
    w.module->setReg(1, 0x80F3);
    w.module->setReg(3, 0xA620);
    w.module->setReg(9, 0x98A2);
    w.module->setReg(5, 0x94A0);
    w.module->setComFormat(0x5300);
    w.show();
    // Lists whose read item equals their start-up item are moved away first,
    // so every list has to be set by the Read.
    w.form.ComboBox4->setPosition(0);
    w.form.ComboBox3->setPosition(0);
    w.form.ComboBox7->setPosition(0);
    w.form.ComboBox10->setPosition(1);
    w.form.ComboBox11->setPosition(1);
    w.form.Button2->click();

    const Frames expected = {frame(0x12, 0x01, 0, 0), frame(0x12, 0x03, 0, 0), frame(0x12, 0x09, 0, 0),
                             frame(0x12, 0x05, 0, 0), frame(0x15, 0x05, 0, 0)};
    QCOMPARE(w.frames(), expected);
    // Two units for each of the five reads, the probe included.
    QCOMPARE(w.delay.count(), 10);
    QVERIFY(w.boxes.shown.empty()); // no band change, no question
    TForm1& f = w.form;
    QCOMPARE(f.ComboBox1->currentText(), QStringLiteral("915波段"));
    QCOMPARE(f.ComboBox2->currentText(), QStringLiteral("10pF"));
    QCOMPARE(f.ComboBox8->currentText(), QStringLiteral("+/-165kHz"));
    QCOMPARE(f.ComboBox9->currentText(), QStringLiteral("-6dBm"));
    QCOMPARE(f.ComboBox4->currentText(), QStringLiteral("134kHz"));
    QCOMPARE(f.ComboBox3->currentText(), QStringLiteral("9600bps"));
    QCOMPARE(f.ComboBox7->currentText(), QStringLiteral("8数据位"));
    QCOMPARE(f.ComboBox10->currentText(), QStringLiteral("无校验"));
    QCOMPARE(f.ComboBox11->currentText(), QStringLiteral("1停止位"));
    // 0xA620 carries 0x620, or 1568, in its low 12 bits. The number equals the start-up one, but
    // in the 915 band it means 900 + 1568 * 0.0075 = 911.76, where the 433 band showed 433.92. The
    // text thus proves that the new band was used.
    QCOMPARE(f.params().F, std::uint16_t(1568));
    QCOMPARE(f.params().band.m, 3);
    QCOMPARE(f.LabeledEdit1->text(), QStringLiteral("911.76"));
}

void SettingsActionsTest::readFromAModuleThatAnswersOnlyTheProbe()
{
    // Only the first frame, the probe, gets an answer.
    WindowOnSim w(sim::Options{.answerFirst = 1});
    w.module->setReg(1, 0x80E5); // 868 band, 11pF
    w.show();
    w.form.Button2->click();

    TForm1& f = w.form;
    // Later silence does not stop the Read: all five frames go out and no box appears. The missing
    // words are decoded as zero.
    QCOMPARE(w.frames().size(), size_t(5));
    QVERIFY(w.boxes.shown.empty());
    QCOMPARE(f.ComboBox1->position(), 2);
    QCOMPARE(f.ComboBox2->position(), 5);
    QCOMPARE(f.params().F, std::uint16_t(0));
    // With F at 0 the text is the bare start of the 868 band, without decimals.
    QCOMPARE(f.LabeledEdit1->text(), QStringLiteral("860"));
    QCOMPARE(f.ComboBox8->position(), 0);
    QCOMPARE(f.ComboBox9->position(), 0);
    // Zero is a valid code for the other lists set from missing words and selects their first
    // item, but bandwidth code 0 names no item.
    QCOMPARE(f.ComboBox4->position(), -1);
    QCOMPARE(f.ComboBox4->currentText(), QString());
    QCOMPARE(f.ComboBox3->position(), 0);
    QCOMPARE(f.ComboBox7->position(), 0);
    QCOMPARE(f.ComboBox10->position(), 0);
    QCOMPARE(f.ComboBox11->position(), 0);
}

void SettingsActionsTest::readDecodingNoItemLeavesTheListEmpty_data()
{
    QTest::addColumn<int>("reg"); // -1: the format word
    QTest::addColumn<int>("word");
    QTest::addColumn<QString>("list");
    // The power code is the low nibble, 0xC here. None of these rows touches register 1, so the
    // probe still succeeds.
    QTest::newRow("power 12") << 9 << 0x985C << "ComboBox9";
    // The bandwidth code is bits 5 to 7: 0xE0 gives 7, while 0xA0 gives 5, the 134kHz item.
    QTest::newRow("bandwidth code 7") << 5 << 0x94E0 << "ComboBox4";
    QTest::newRow("bandwidth code 0") << 5 << 0x9400 << "ComboBox4";
    // Each nibble of the format word feeds one list: baud, data bits, parity and stop bits, from
    // the top. Each row changes one nibble of 0x5300 to a code without an item.
    QTest::newRow("baud 7") << -1 << 0x7300 << "ComboBox3";
    QTest::newRow("data bits 8") << -1 << 0x5800 << "ComboBox7";
    QTest::newRow("parity 4") << -1 << 0x5340 << "ComboBox10";
    QTest::newRow("stop bits 2") << -1 << 0x5302 << "ComboBox11";
}

void SettingsActionsTest::readDecodingNoItemLeavesTheListEmpty()
{
    QFETCH(int, reg);
    QFETCH(int, word);
    QFETCH(QString, list);
    WindowOnSim w;
    if (reg < 0)
        w.module->setComFormat(std::uint16_t(word));
    else
        w.module->setReg(reg, std::uint16_t(word));
    w.show();
    w.form.Button2->click();
    auto* target = w.form.findChild<DropDownList*>(list);
    QCOMPARE(target->position(), -1);
    QCOMPARE(target->currentText(), QString());

    // Such a list stops the next Write before anything is sent.
    w.module->clearFrames();
    w.form.Button1->click();
    QVERIFY(w.frames().empty());
    // The boxes were not cleared after the Read, so this single entry also shows that the Read
    // raised none.
    QCOMPARE(w.boxes.shown, (std::vector<ShownBox>{{ShownBox::Error, "Write failure!"}}));
}

void SettingsActionsTest::probeWordZeroStopsEachAction_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("message");
    // A silent module and one that answers with word 0 must look the same to the operator, so both
    // run through all three actions with the same expected message.
    for (bool silent : {false, true}) {
        const char* how = silent ? "silent module" : "word 0";
        QTest::addRow("Write, %s", how) << "Button1" << silent << "Write failure!";
        QTest::addRow("Read, %s", how) << "Button2" << silent << "Read failure!";
        QTest::addRow("Default, %s", how) << "Button4" << silent << "Recovery failure!";
    }
}

void SettingsActionsTest::probeWordZeroStopsEachAction()
{
    QFETCH(QString, button);
    QFETCH(bool, silent);
    QFETCH(QString, message);
    WindowOnSim w(sim::Options{.silent = silent, .zeroConfig = !silent});
    w.show();
    const QString text = w.form.LabeledEdit1->text();
    w.form.findChild<QPushButton*>(button)->click();

    QCOMPARE(w.frames(), (Frames{frame(0x12, 0x01, 0x00, 0x00)}));
    // The cost of the probe alone; nothing may be sent or waited for after it.
    QCOMPARE(w.delay.count(), 2);
    QCOMPARE(w.boxes.shown, (std::vector<ShownBox>{{ShownBox::Error, message.toStdString()}}));
    QCOMPARE(w.form.LabeledEdit1->text(), text);
    QCOMPARE(w.form.ComboBox1->position(), 1);
}

void SettingsActionsTest::defaultSendsTwoFramesAndChangesNothing()
{
    WindowOnSim w;
    // Moves the register away from its restored value, so that finding 0xA620 later proves the
    // restore frame took effect.
    w.module->setReg(3, 0xA000);
    w.show();
    w.form.Button4->click();
    QCOMPARE(w.frames(), (Frames{frame(0x12, 0x01, 0, 0), frame(0x10, 0x00, 0x00, 0x00)}));
    // Two units for the probe and two for the restore. Default does not read the module back, so
    // the dialog keeps its texts.
    QCOMPARE(w.delay.count(), 4);
    QVERIFY(w.boxes.shown.empty());
    QCOMPARE(w.module->reg(3), std::uint16_t(0xA620)); // the module did restore
    QCOMPARE(w.form.LabeledEdit1->text(), QStringLiteral("433.92"));
}

void SettingsActionsTest::writeRefusesAListWithoutSelection_data()
{
    QTest::addColumn<QStringList>("emptied");
    QTest::addColumn<QString>("focused");
    // clang-format off
    QTest::newRow("power") << QStringList{"ComboBox9"} << "ComboBox9";
    QTest::newRow("stop bits") << QStringList{"ComboBox11"} << "ComboBox11";
    // The expected list is named last in the rows with several lists, so the order of emptying
    // cannot be what decides.
    QTest::newRow("first in focus order wins")
        << QStringList{"ComboBox10", "ComboBox1", "ComboBox2"} << "ComboBox2";
    QTest::newRow("band before deviation") << QStringList{"ComboBox8", "ComboBox1"} << "ComboBox1";
    // clang-format on
}

void SettingsActionsTest::writeRefusesAListWithoutSelection()
{
    QFETCH(QStringList, emptied);
    QFETCH(QString, focused);
    WindowOnSim w;
    QVERIFY(w.showActive());
    for (const QString& name : emptied)
        w.form.findChild<DropDownList*>(name)->setPosition(-1);
    // Starts the focus away from the lists, so that the refusal has to move it.
    w.form.Button1->setFocus(Qt::OtherFocusReason);
    w.form.Button1->click();

    QVERIFY(w.frames().empty());
    // Not even the probe was sent, although the message is the same as after a failed probe.
    QCOMPARE(w.delay.count(), 0);
    QCOMPARE(w.boxes.shown, (std::vector<ShownBox>{{ShownBox::Error, "Write failure!"}}));
    QWidget* list = w.form.findChild<DropDownList*>(focused);
    QVERIFY(QApplication::focusWidget() == list || QApplication::focusWidget() == list->focusProxy());
}

void SettingsActionsTest::writeAfterReadPutsTheModuleBack()
{
    // Read what the module holds, change the band by hand, write it back.
    WindowOnSim w;
    w.module->setReg(1, 0x80C3);
    w.module->setReg(3, 0xA060);
    w.show();
    w.form.Button2->click();
    // 0xA060 carries 96 in its low 12 bits, and the band bits of 0x80C3 are 0: 310 + 96 * 0.0025 =
    // 310.24.
    QCOMPARE(w.form.LabeledEdit1->text(), QStringLiteral("310.24"));
    w.form.ComboBox1->setPosition(1);
    QTest::keyClick(w.form.ComboBox1, Qt::Key_Down); // operator picks the 868 band
    // The number 96 is kept and only its meaning changes with the band: 860 + 96 * 0.005 = 860.48.
    QCOMPARE(w.form.LabeledEdit1->text(), QStringLiteral("860.48"));
    w.form.Button1->click();
    // Only the band bits differ from the word that was read: C3 becomes E3, and the low nibble 3
    // survives. The frequency word goes back unchanged.
    QCOMPARE(w.module->reg(1), std::uint16_t(0x80E3));
    QCOMPARE(w.module->reg(3), std::uint16_t(0xA060));
    QCOMPARE(w.module->reg(9), std::uint16_t(0x9850));
    QCOMPARE(w.module->comFormat(), std::uint16_t(0x5300));
}

QTEST_MAIN(SettingsActionsTest)
#include "settings_actions_qtest.moc"
