// The font the main window is drawn with: the Windows name it was designed
// with resolves to the installed Song-style font, as the program sets it up.

#include "platform/fonts_qt.h"
#include "support/window_fixture.h"

#include <QFontInfo>
#include <QtTest>

using namespace qvlk;
using namespace qvlk::test;

class FontsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { installFontSubstitutes(); }

    // Without the substitution the name, not installed here, falls back to the
    // default sans font.
    void songFamilyResolvesToTheInstalledSongFont()
    {
        const QFontInfo info(designFont(QStringLiteral("宋体"), 13));
        QVERIFY2(info.family().startsWith(QStringLiteral("AR PL UMing")), qPrintable(info.family()));
        QCOMPARE(info.pixelSize(), 13);
    }

    // The main window and every control in it are drawn in the Song-style font.
    void mainWindowIsDrawnInTheSongFont()
    {
        WindowOnSim w;
        w.show();
        for (QWidget* widget : {static_cast<QWidget*>(&w.form), static_cast<QWidget*>(w.form.Label1),
                                static_cast<QWidget*>(w.form.ComboBox1),
                                static_cast<QWidget*>(w.form.LabeledEdit1),
                                static_cast<QWidget*>(w.form.Button1), static_cast<QWidget*>(w.form.Edit1)}) {
            const QFontInfo info(widget->font());
            QVERIFY2(info.family().startsWith(QStringLiteral("AR PL UMing")),
                     qPrintable(widget->objectName() + ": " + info.family()));
            QCOMPARE(info.pixelSize(), 13);
        }
    }
};

QTEST_MAIN(FontsTest)
#include "fonts_qtest.moc"
