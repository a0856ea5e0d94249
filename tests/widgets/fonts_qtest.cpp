// The Windows font names the windows were designed with resolve to installed
// fonts once the program has set up its substitutes, and every window draws
// its Chinese characters with the one Song font, whatever else is installed.

#include "widgets/fonts_qt.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QtTest>

using namespace qvlk;

namespace {

// A machine with a second Chinese font that fontconfig prefers for sans text,
// as fonts-wqy-zenhei or fonts-droid-fallback make it. A face of the Song
// font's own file under another family name stands for that font here.
constexpr const char* kOtherChineseSans = "AR PL UMing HK";

QByteArray preferOtherChineseSansConfig()
{
    return QByteArrayLiteral(
               "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
               "  <include>/etc/fonts/fonts.conf</include>\n"
               "  <alias><family>sans-serif</family><prefer><family>") +
           kOtherChineseSans + QByteArrayLiteral("</family></prefer></alias>\n</fontconfig>\n");
}

// The families the text is drawn with, one per run of glyphs from one font,
// in lower case: font family names are compared without case.
QStringList drawingFamilies(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun& run : layout.glyphRuns())
        families << run.rawFont().familyName().toLower();
    return families;
}

QString songFamily() { return QFontInfo(designFont(QStringLiteral("宋体"), 13)).family().toLower(); }

} // namespace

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

    // The machine this test sets up: left to fontconfig, a sans font's Chinese
    // characters come from the other font.
    void machinePrefersAnotherChineseSans()
    {
        QCOMPARE(drawingFamilies(QStringLiteral("简体中文"), QFont(QStringLiteral("DejaVu Sans"))),
                 QStringList{QString::fromLatin1(kOtherChineseSans).toLower()});
    }

    void chineseCharactersComeFromTheSongFont_data()
    {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<QString>("text");
        const QFont song = designFont(QStringLiteral("宋体"), 13);
        QTest::newRow("main window") << song << QStringLiteral("模块参数设置");
        QTest::newRow("help window, panel")
            << designFont(QStringLiteral("MS Sans Serif"), 11) << QStringLiteral("此处可自由记事");
        QTest::newRow("main window in English")
            << withFamilyAndPoints(song, QStringLiteral("SansSerif"), 10, 96) << QStringLiteral("简体中文");
        QTest::newRow("main window back in Chinese")
            << withFamilyAndPoints(withFamilyAndPoints(song, QStringLiteral("SansSerif"), 10, 96),
                                   QStringLiteral("宋体"), 10, 96)
            << QStringLiteral("控制台");
    }

    // A second Chinese font would be opened, its glyphs kept in memory beside
    // the Song font's, and the windows would mix two Chinese styles.
    void chineseCharactersComeFromTheSongFont()
    {
        QFETCH(QFont, font);
        QFETCH(QString, text);
        QCOMPARE(drawingFamilies(text, font), QStringList{songFamily()});
    }
};

int main(int argc, char** argv)
{
    // Before the application object: fontconfig reads its configuration once.
    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("fonts.conf")));
    if (!dir.isValid() || !config.open(QIODevice::WriteOnly) || config.write(preferOtherChineseSansConfig()) < 0)
        return 2;
    config.close();
    qputenv("FONTCONFIG_FILE", QFile::encodeName(config.fileName()));
    QApplication app(argc, argv);
    FontsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "fonts_qtest.moc"
