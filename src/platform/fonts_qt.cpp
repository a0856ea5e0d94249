#include "platform/fonts_qt.h"

#include <QStringList>
#include <QtMath>

namespace qvlk {

void installFontSubstitutes()
{
    // The windows were designed with Windows font names; these are the Debian
    // fonts closest to them (fonts-arphic-uming, fonts-dejavu-core).
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL UMing TW"),
                                QStringLiteral("Noto Serif CJK SC"), QStringLiteral("WenQuanYi Zen Hei")});
    const QStringList sans{QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")};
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
