#include "platform/fonts_qt.h"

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
    // The sans fonts have no Chinese characters: the texts that stay Chinese
    // under them come from fontconfig's per-character fallback, which finds
    // the Song font above.
}

QFont designFont(const QString& family, int pixelSize)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Normal);
    return font;
}

QFont withFamilyAndPoints(QFont font, const QString& family, int points, int dotsPerInch)
{
    font.setFamily(family);
    font.setPixelSize(qRound(points * dotsPerInch / 72.0));
    return font;
}

} // namespace qvlk
