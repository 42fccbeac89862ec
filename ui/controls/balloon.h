#pragma once
// A balloon hint: a small frameless popup that points at a control or a
// screen point with an arrow, shows an optional bold title with an icon and
// any controls put into it (usually a label with the message), and hides
// when clicked, when the user clicks elsewhere or leaves the application,
// or after a set time. It flips to the other side of its anchor when it
// would leave the screen. Callers keep one balloon and show it again.
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "ui/controls/balloon_layout.h"

namespace zk::ui {

class TBalloon : public QWidget {
  Q_OBJECT
 public:
  explicit TBalloon(QWidget* owner = nullptr);
  ~TBalloon() override;

  // The title; empty for none. Read at the next placement.
  QString Caption() const { return caption_; }
  void SetCaption(const QString& s) { caption_ = s; }

  // Puts the control into the balloon, below the title and the controls
  // adopted before it.
  void Adopt(QWidget* control);
  const std::vector<QPointer<QWidget>>& AdoptedControls() const { return adopted_; }

  // The icon takes the image's size. The named form loads prefix + name from
  // the built-in artwork ("BLN_" with "ERROR", "INFO" or "WARNING"); a name
  // that does not load keeps the icon and gives false.
  void LoadIcon(const QImage& image);
  bool LoadIcon(const QString& resourceName, const QString& prefix = QStringLiteral("BLN_"));
  QImage Icon() const { return icon_; }

  // Setting any of these lays the balloon out and places it again, which
  // also restarts the hide timer.
  QWidget* AlignControl() const { return alignControl_; }
  void SetAlignControl(QWidget* w);
  // Controls the balloon must not cover (a dialog's other fields): it goes
  // to the first side of its control that leaves them free
  // (LayoutBalloonClearOf). Read at the next placement.
  void SetKeepClear(std::vector<QPointer<QWidget>> controls) { keepClear_ = std::move(controls); }
  TBalloonAlignH AlignH() const { return alignH_; }
  void SetAlignH(TBalloonAlignH v);
  TBalloonAlignV AlignV() const { return alignV_; }
  void SetAlignV(TBalloonAlignV v);
  TBalloonArrowPosHV ArrowPos() const { return arrowPos_; }
  void SetArrowPos(TBalloonArrowPosHV v);
  int ArrowHeight() const { return props_.arrowHeight; }
  void SetArrowHeight(int v);
  int ArrowWidth() const { return props_.arrowWidth; }
  void SetArrowWidth(int v);
  int ArrowDisposition() const { return props_.arrowDisposition; }
  void SetArrowDisposition(int v);
  int Padding() const { return props_.padding; }
  void SetPadding(int v);
  int Rounding() const { return props_.rounding; }
  void SetRounding(int v);
  // The anchor in screen coordinates; only a change places the balloon.
  int ControlPosX() const { return controlPos_.x(); }
  void SetControlPosX(int v);
  int ControlPosY() const { return controlPos_.y(); }
  void SetControlPosY(int v);

  // Stored only; the duration (ms, 0 = stay) takes effect at the next placement.
  bool HideNoFocus() const { return hideNoFocus_; }
  void SetHideNoFocus(bool on) { hideNoFocus_ = on; }
  int Duration() const { return duration_; }
  void SetDuration(int ms) { duration_ = ms; }

  const QTimer& HideTimer() const { return timer_; }
  QLabel* TitleLabel() const { return title_; }
  QLabel* IconLabel() const { return iconLabel_; }
  // The outline of the window in its own coordinates.
  QPainterPath Shape() const { return BalloonShape(size(), props_, arrowPos_); }

  // Lays out and places the balloon at its anchor, as showing it does.
  void Place();

 public slots:
  // The hide timer's expiry: stop it and hide.
  void TimerExpired();

 protected:
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void changeEvent(QEvent*) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void SetAndPlace(int& field, int v);
  QRect ScreenRect() const;

  QTimer timer_;
  QImage frame_;  // the black outline along the window region
  QLabel* title_;
  QLabel* iconLabel_;
  QImage icon_;
  QString caption_;
  std::vector<QPointer<QWidget>> adopted_;
  QPointer<QWidget> alignControl_;
  std::vector<QPointer<QWidget>> keepClear_;
  TBalloonAlignH alignH_ = blnCenter;
  TBalloonAlignV alignV_ = blnTop;
  TBalloonArrowPosHV arrowPos_{blnLeft, blnBottom};
  BalloonProps props_;
  QPoint controlPos_{0, 0};
  bool hideNoFocus_ = true;
  int duration_ = 0;
  bool filtering_ = false;
};

}  // namespace zk::ui
