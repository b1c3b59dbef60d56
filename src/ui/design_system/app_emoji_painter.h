#pragma once

class QPainter;
class QRect;
class QString;

namespace ferrolin {

// Draws an emoji (a territory's flag) centred in `rect` in the painter's font and pen, as
// drawText() would. Shaping an emoji and scaling its colour glyph from the font's bitmap is slow,
// and a long list paid it for every row on every paint. Here each emoji is drawn once per font,
// colour, box size and direction into an image, and that image paints. The images are held for
// one theme and one device pixel ratio and resolution: a change of any drops them all. A painter
// that scales or rotates, or draws to anything but pixels, draws the text.
void paintEmoji(QPainter& painter, const QRect& rect, const QString& emoji);

// How many emoji images are held now.
[[nodiscard]] int heldEmojiImages();

}  // namespace ferrolin
