#pragma once
// The fonts the windows are designed with, mapped onto installed fonts.

#include <QFont>
#include <QString>

namespace qvlk {

// Maps "宋体" to an installed Song-style Chinese font and "MS Sans Serif" and
// "SansSerif" to a sans font. Call once after the application object exists.
void installFontSubstitutes();

// A font of the family as designed, with its height in pixels.
QFont designFont(const QString& family, int pixelSize);

} // namespace qvlk
