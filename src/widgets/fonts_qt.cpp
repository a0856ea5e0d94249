#include "widgets/fonts_qt.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QStringList>
#include <QtMath>

namespace qvlk {

namespace {

// The fonts that can stand for "宋体": Windows' own, then the Debian fonts
// closest to it (fonts-arphic-uming first).
QStringList songFamilies()
{
    return {QStringLiteral("SimSun"), QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL UMing TW"),
            QStringLiteral("Noto Serif CJK SC"), QStringLiteral("WenQuanYi Zen Hei")};
}

// The family, the fonts that stand for it, then the Song fonts. A character
// the window's font lacks is taken from the first of these that has it, so the
// Chinese characters of every window come from the Song texts' font. Left to
// fontconfig, a sans font's would come from whichever Chinese sans font the
// machine has, a second font opened and its glyphs kept beside the first's.
QStringList familiesFor(const QString& family)
{
    QStringList families = QStringList{family} + QFont::substitutes(family) + songFamilies();
    families.removeDuplicates();
    return families;
}

} // namespace

bool addSongFontIfMissing(const QString& file)
{
    // A Chinese Windows may list SimSun under its own name.
    if (QFontDatabase::hasFamily(QStringLiteral("宋体")))
        return false;
    for (const QString& family : songFamilies())
        if (QFontDatabase::hasFamily(family))
            return false;
    return QFile::exists(file) && QFontDatabase::addApplicationFont(file) >= 0;
}

void installFontSubstitutes()
{
    // The windows were designed with Windows font names; on other systems
    // these are the fonts closest to them (fonts-dejavu-core on Debian).
    QFont::insertSubstitutions(QStringLiteral("宋体"), songFamilies());
    const QStringList sans{QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma"),
                           QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")};
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), sans);
    QFont::insertSubstitutions(QStringLiteral("SansSerif"), sans);
}

QFont designFont(const QString& family, int pixelSize)
{
    QFont font;
    font.setFamilies(familiesFor(family));
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Normal);
    return font;
}

QFont withFamilyAndPoints(QFont font, const QString& family, int points, int dotsPerInch)
{
    font.setFamilies(familiesFor(family));
    font.setPixelSize(qRound(points * dotsPerInch / 72.0));
    return font;
}

ApplicationFontScope::ApplicationFontScope(const QFont& font) : previous_(QApplication::font())
{
    QApplication::setFont(font);
}

ApplicationFontScope::~ApplicationFontScope() { QApplication::setFont(previous_); }

} // namespace qvlk
