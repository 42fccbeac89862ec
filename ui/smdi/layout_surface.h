#pragma once
// The scrolling surface that holds the mini windows. It is at least as large
// as the scroll area's viewport and grows to the bounding box of its visible
// child windows, so the scroll bars reach every window.
#include <QWidget>

class QScrollArea;

namespace zk::ui {

class TLayoutSurface : public QWidget {
  Q_OBJECT
 public:
  explicit TLayoutSurface(QWidget* parent = nullptr);

  // A scroll area holding a new surface (the shell's MainScrollBox).
  static QScrollArea* CreateScrollBox(QWidget* parent, TLayoutSurface** surface);

  // The bounding box of the visible child windows (from the origin).
  QSize ChildrenExtent() const;
  // Re-reads the children's extent; the child windows call it after every
  // move and resize.
  void UpdateExtent();

  QSize sizeHint() const override { return ChildrenExtent(); }
  QSize minimumSizeHint() const override { return ChildrenExtent(); }
};

}  // namespace zk::ui
