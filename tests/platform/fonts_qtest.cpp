// The Windows font name the main window was designed with resolves to the
// installed Song-style font once the program has set up its substitutes.

#include "platform/fonts_qt.h"

#include <QFile>
#include <QFontInfo>
#include <QtTest>

using namespace qvlk;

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

    // The zip's font is for systems without a Song font; here one is
    // installed, so another font file offered in its place stays out.
    void bundledFontStaysOutWhereSongIsInstalled()
    {
        const QString other = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        QVERIFY(QFile::exists(other));
        QVERIFY(!addSongFontIfMissing(other));
    }
};

QTEST_MAIN(FontsTest)
#include "fonts_qtest.moc"
