#pragma once

class QWidget;

namespace ferrolin {

// Lets every scrolled area inside `page` (its lists, the page itself) be dragged with the mouse
// as with a finger. Text stays selectable with the mouse: a text box gets no drag of its own, and
// a drag that starts on a text input inside a dragged area goes to the input. Takes the areas
// the page holds now; one added later drags only with its scroll bar and wheel.
// An area that drags must not be deleted while the page handles a mouse event (Qt's gesture
// handling still holds its drag then): a page replaces such a part with hide() and deleteLater().
void enableMouseDragScrolling(QWidget* page);

}  // namespace ferrolin
