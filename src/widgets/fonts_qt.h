#pragma once
// The fonts the windows are designed with, mapped onto installed fonts.

#include <QFont>
#include <QString>

namespace qvlk {

// Maps "宋体" to an installed Song-style Chinese font and "MS Sans Serif" and
// "SansSerif" to a sans font. Call once after the application object exists.
void installFontSubstitutes();

// Adds the fonts of the file for this run when no font that can stand for
// "宋体" is installed (a Windows without Chinese support has no SimSun).
// True when it added them; a missing file adds nothing.
bool addSongFontIfMissing(const QString& file);

// A font of the family as designed, with its height in pixels. Its family()
// is the designed name; characters its font lacks come from the Song font.
QFont designFont(const QString& family, int pixelSize);

// The font with another family, chosen as designFont does, and a size in
// points. The points become whole pixels at the given resolution, rounded, as
// the windows' own platform does: 10 points at 96 pixels per inch are 13
// pixels, the designed height.
QFont withFamilyAndPoints(QFont font, const QString& family, int points, int dotsPerInch);

// While it lives, the application's font is the given one, and the one in
// force before comes back after. A line edit lays out its empty text in the
// application's font before it takes its parent's: building a window's line
// edits inside one with the window's font loads no font the window does not
// use. Windows made meanwhile without a font of their own take it too.
class ApplicationFontScope {
public:
    explicit ApplicationFontScope(const QFont& font);
    ~ApplicationFontScope();
    ApplicationFontScope(const ApplicationFontScope&) = delete;
    ApplicationFontScope& operator=(const ApplicationFontScope&) = delete;

private:
    QFont previous_;
};

} // namespace qvlk
