#pragma once
// The fonts the windows are designed with, mapped onto installed fonts.

#include <QFont>
#include <QString>

namespace qvlk {

// Maps "宋体" to an installed Song-style Chinese font and "MS Sans Serif" and
// "SansSerif" to a sans font. Call once after the application object exists.
void installFontSubstitutes();

// A font of the family as designed, with its height in pixels. Its family()
// is the designed name; characters its font lacks come from the Song font.
QFont designFont(const QString& family, int pixelSize);

// The font with another family, chosen as designFont does, and a size in
// points. The points become whole pixels at the given resolution, rounded, as
// the windows' own platform does: 10 points at 96 pixels per inch are 13
// pixels, the designed height.
QFont withFamilyAndPoints(QFont font, const QString& family, int points, int dotsPerInch);

} // namespace qvlk
