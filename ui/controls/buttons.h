#pragma once
// The program's small image buttons and indicators: a toggle button whose
// four pictures and caption follow its down state, a button drawn from four
// consecutive images of a list, an owner-drawn flat push button with chosen
// bevel edges, and an image chosen by a base index plus a state.
#include <QAbstractButton>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>
#include <cstdint>

#include "ui/controls/image_list_link.h"

namespace zk::ui {

// ---------------------------------------------------------------- state button

// Which of the four pictures a state button shows: 0 off, 1 disabled,
// 2 clicked (mouse held), 3 on (down).
int StateButtonSlot(bool enabled, bool held, bool down);

class TStateButton : public QToolButton {
  Q_OBJECT
 public:
  explicit TStateButton(QWidget* parent = nullptr);

  ImageList* States() const { return states_.get(); }
  void SetStates(ImageList* list);
  int Index0Off() const { return index_[0]; }
  int Index1Disabled() const { return index_[1]; }
  int Index2Clicked() const { return index_[2]; }
  int Index3On() const { return index_[3]; }
  void SetIndex0Off(int v) { SetIndex(0, v); }
  void SetIndex1Disabled(int v) { SetIndex(1, v); }
  void SetIndex2Clicked(int v) { SetIndex(2, v); }
  void SetIndex3On(int v) { SetIndex(3, v); }
  QString CaptionOn() const { return captionOn_; }
  QString CaptionOff() const { return captionOff_; }
  void SetCaptionOn(const QString& s);
  void SetCaptionOff(const QString& s);

  // The list index of the picture shown now.
  int CurrentImageIndex() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void SetIndex(int slot, int v);
  void FollowCaption();
  ImageListLink states_;
  int index_[4] = {0, 1, 2, 3};
  QString captionOn_, captionOff_;
};

// ---------------------------------------------------------------- colour button

// The image index a colour button draws: disabled wins, then pressed, then hot.
int ColorButtonImageIndex(int startIndex, bool enabled, bool pressed, bool hot);

class TColorButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit TColorButton(QWidget* parent = nullptr);

  ImageList* States() const { return states_.get(); }
  // Also sizes the button to the list's images (30 x 30 without a list).
  void SetStates(ImageList* list);
  int StartIndex() const { return startIndex_; }
  void SetStartIndex(int v);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool on);
  bool Hot() const { return hot_; }

  int CurrentImageIndex() const;
  QSize sizeHint() const override { return size(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void changeEvent(QEvent*) override;

 private:
  ImageListLink states_;
  int startIndex_ = 0;
  bool transparent_ = true, hot_ = false;
};

// The image drawn with its top-left pixel's colour keyed out.
QImage KeyOutTopLeft(const QImage& image);

// ---------------------------------------------------------------- flat button

enum TBevelEdge : uint8_t { beLeft = 1, beTop = 2, beRight = 4, beBottom = 8 };
using TBevelEdges = uint8_t;
constexpr TBevelEdges kAllBevelEdges = beLeft | beTop | beRight | beBottom;

// r shrunk by 2 pixels on every side in edges.
QRect ShrinkByEdges(const QRect& r, TBevelEdges edges);
// The image index a flat button draws: disabled wins, then pressed
// (selected), then hot; -1 for none.
int FlatButtonImageIndex(int normal, int hot, int selected, int disabled, bool enabled, bool pressed,
                         bool mouseIn);
// Top-left of the image inside the content rectangle: 3 pixels in from the
// left beside a caption, else centred; always centred vertically.
QPoint FlatButtonImagePos(const QRect& content, QSize image, bool hasCaption);

class TCustomFlatButton : public QPushButton {
  Q_OBJECT
 public:
  explicit TCustomFlatButton(QWidget* parent = nullptr);

  bool Flat() const { return flat_; }
  void SetFlat(bool on);
  TBevelEdges BevelEdges() const { return edges_; }
  void SetBevelEdges(TBevelEdges e);

  ImageList* Images() const { return images_.get(); }
  void SetImages(ImageList* list);
  int ImageIndex() const { return imageIndex_; }
  int HotImageIndex() const { return hotIndex_; }
  int SelectedImageIndex() const { return selectedIndex_; }
  int DisabledImageIndex() const { return disabledIndex_; }
  void SetImageIndex(int v);
  void SetHotImageIndex(int v);
  void SetSelectedImageIndex(int v);
  void SetDisabledImageIndex(int v);

  bool MouseIn() const { return mouseIn_; }
  int CurrentImageIndex() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  void SetIndexField(int& field, int v);
  ImageListLink images_;
  bool flat_ = true, mouseIn_ = false;
  TBevelEdges edges_ = kAllBevelEdges;
  int imageIndex_ = -1, hotIndex_ = -1, selectedIndex_ = -1, disabledIndex_ = -1;
};

class TFlatButton : public TCustomFlatButton {
  Q_OBJECT
 public:
  using TCustomFlatButton::TCustomFlatButton;
};

// ---------------------------------------------------------------- multi-state image

class TMultiStateImage : public QWidget {
  Q_OBJECT
 public:
  explicit TMultiStateImage(QWidget* parent = nullptr);

  ImageList* States() const { return states_.get(); }
  // Also sizes the control to the list's images (16 x 16 without a list).
  void SetStates(ImageList* list);
  int StartIndex() const { return startIndex_; }
  void SetStartIndex(int v);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int v);
  int ShownIndex() const { return startIndex_ + imageIndex_; }
  QSize sizeHint() const override { return size(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  ImageListLink states_;
  int startIndex_ = 0, imageIndex_ = 0;
};

}  // namespace zk::ui
