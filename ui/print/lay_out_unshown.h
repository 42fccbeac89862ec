#pragma once
// A widget that was never shown (the page of a tab not opened yet) keeps the
// size it was made with until Qt shows it, and so do the widgets inside it.
// What is drawn from it off screen, such as a chart printed from a tab the
// user never opened, would come out at that accidental size.
class QWidget;

namespace zk::ui {

// Gives an unshown widget, its hidden ancestors and everything inside them
// the geometry their layouts would give them when shown: the outermost
// hidden ancestor takes the place its visible parent offers (a page of a
// stack the stack's page area). Nothing changes for a visible widget, and
// nothing is painted.
void LayOutUnshown(QWidget* widget);

}  // namespace zk::ui
