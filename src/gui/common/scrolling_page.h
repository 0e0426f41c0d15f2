#pragma once

class QWidget;

namespace tarvik {

// Gives the page a scroll area that fills it and returns the area's content widget, which takes
// the page's own layout. The content follows the page's size, but never below the least size of
// its layout: fields and buttons keep their natural height, tables give way down to their
// fewest rows, and a window smaller than that scrolls the page.
QWidget* scrolling_content(QWidget* page);

} // namespace tarvik
