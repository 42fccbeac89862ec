#pragma once
// A small window that lives inside the layout surface: it draws its own
// 17-pixel caption with the window title and up to six caption buttons, moves
// by its caption and resizes by its bottom-right corner, can be locked against
// moving, snaps to its sibling windows and stays inside the surface. Exactly
// one window of a surface shows an active caption: the one last clicked.
//
// The minimise, maximise and system-menu buttons are drawn and hit-tested
// (a program window may have them), but a child window has no minimised or
// maximised state, so their commands do nothing.
#include <QFrame>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <vector>

#include "ui/image_list.h"
#include "ui/smdi/smdi_geometry.h"

class QLabel;

namespace zk::ui {

// Glyph index bases in Images (16 x 16 cells; index = base + state).
inline constexpr int kGlyphSysMenu = 0, kGlyphMax = 4, kGlyphRestore = 8, kGlyphMin = 12, kGlyphClose = 16,
                     kGlyphLocked = 20, kGlyphUnlocked = 24, kGlyphMore = 28;
enum TButtonState : int { bsNormal = 0, bsPressed = 2, bsHot = 3 };

// The hints of the caption buttons.
inline const char kHintLock[] = "Lock";
inline const char kHintUnLock[] = "UnLock";
inline const char kHintMore[] = "More...";

class TSMDIForm : public QFrame {
  Q_OBJECT
 public:
  explicit TSMDIForm(QWidget* parent = nullptr);
  ~TSMDIForm() override;

  bool AllowMove() const { return allowMove_; }
  void setAllowMove(bool on);
  bool AllowSize() const { return allowSize_; }
  void setAllowSize(bool on) { allowSize_ = on; }
  ImageList* Images() const { return images_; }
  void setImages(ImageList* list);
  TButtonTypeSet HeaderIcons() const { return headerIcons_; }
  void setHeaderIcons(TButtonTypeSet icons);
  const TSMDIStyle& WindowStyle() const { return style_; }
  void setWindowStyle(const TSMDIStyle& style);
  int TitleBarSize() const { return kTitleBarSize; }

  // Raises the window among its siblings and makes its caption the only
  // active one of the surface.
  void ActivateForm();
  bool IsActiveForm() const { return active_; }

  // Moves or resizes the window through the snapping and clamping rule.
  void setBounds(const QRect& bounds);

  // Geometry in the window's own coordinates.
  QRect captionRect() const { return CaptionRect(size(), style_); }
  QRect buttonRect(TButtonType bt) const { return ButtonRect(bt, captionRect(), style_, headerIcons_); }
  THitCode hitTest(QPoint p) const { return HitTest(p, size(), style_, headerIcons_, allowSize_); }

  // The hint of the button under the mouse ("" when none), and its window.
  QString HintText() const { return hintText_; }
  QWidget* HintWindow() const;
  // The state a caption button is drawn in.
  TButtonState buttonState(TButtonType bt) const;
  // The system menu while it is shown from the caption.
  QMenu* SystemMenu() const { return sysMenu_; }

 signals:
  // btntClose after the close button closed the window; btntMore after the
  // more button or a double click on the caption.
  void OnButton(zk::ui::TButtonType bt);
  // Every change of the window's bounds through a move or resize.
  void boundsChanged(const QRect& bounds);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void hideEvent(QHideEvent* e) override;

  // Paints one caption button (the part a subclass may restyle).
  virtual void drawButton(QPainter& p, TButtonType bt, TButtonState state) const;

 private:
  void setActive(bool on);
  void setHot(int hit, QPoint globalPos);
  void hideHint();
  void showSystemMenu();
  void applyMargins();
  std::vector<QRect> siblingBounds() const;

  bool allowMove_ = true;
  bool allowSize_ = true;
  bool active_ = false;
  bool menuUp_ = false;
  TButtonTypeSet headerIcons_ = kDefaultHeaderIcons;
  TSMDIStyle style_;
  QPointer<ImageList> images_;
  QMetaObject::Connection imagesChanged_;
  // Caption button interaction.
  int hotHit_ = htNowhere;
  int pressedHit_ = htNowhere;
  bool pressedInside_ = false;
  QString hintText_;
  QLabel* hint_ = nullptr;
  QPointer<QMenu> sysMenu_;
  // Dragging and resizing.
  enum class Track { None, Move, Size } track_ = Track::None;
  QPoint grabOffset_;  // move: cursor minus the window's position, parent coordinates
  QPoint grabStart_;   // size: cursor at the start, parent coordinates
  QSize sizeStart_;
};

}  // namespace zk::ui
