/*
 * Draws and drives the start-up window. paintEvent puts the picture, or a plain fill, under at
 * most two centred text lines starting at y_, followed by a one-pixel progress line. The setters
 * repaint at once only while the window is visible, so text set during a busy start shows without
 * waiting for the event loop. HideSplash hides at once or starts the single-shot timer whose
 * timeout hides.
 */
#include "app/splash.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace zk::app {

TSplash::TSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("Splash");
  setAttribute(Qt::WA_ShowWithoutActivating);
  QFont f = font();
  f.setBold(true);
  f.setPixelSize(13);
  setFont(f);
  resize(400, 300);
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { hide(); });
}

void TSplash::CreateSplash(const QImage& image) {
  image_ = image;
  // A null image keeps the 400 by 300 size from the constructor.
  if (!image_.isNull()) setFixedSize(image_.size());
  update();
}

void TSplash::ShowSplash() {
  if (QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
  show();
  raise();
  repaint();
}

void TSplash::HideSplash(int delayMs) {
  if (delayMs == 0) {
    timer_.stop();
    hide();
  } else {
    timer_.start(delayMs);
  }
}

void TSplash::DoProgress(int step, bool doRepaint) {
  progressVisible_ = true;
  progress_ += step;
  // The value wraps to 0, not to the excess: 95 plus a step of 10 gives 0.
  if (progress_ >= 100) progress_ = 0;
  if (doRepaint && isVisible())
    repaint();
  else
    update();
}

void TSplash::StopProgress() {
  progressVisible_ = false;
  progressText_.clear();
  progress_ = 0;
  update();
}

void TSplash::SetText(const QString& t) {
  if (t == text_) return;
  text_ = t;
  if (isVisible()) repaint();
}

void TSplash::SetProgressText(const QString& t) {
  if (t == progressText_) return;
  progressText_ = t;
  if (isVisible()) repaint();
}

void TSplash::SetY(int y) {
  y_ = y;
  if (isVisible()) repaint();
}

QLabel* TSplash::AddBottomLabel(const QString& text, int top) {
  auto* l = new QLabel(text, this);
  l->setObjectName("lbVersion");
  l->setAlignment(Qt::AlignCenter);
  l->setAttribute(Qt::WA_TranslucentBackground);
  l->setStyleSheet("color: white; background: transparent;");
  // Bottom-aligned with a 10-pixel margin, across the whole width.
  const int h = l->sizeHint().height();
  // E.g. a height of 300 and a label height of 16 give 274, unless top is larger.
  l->setGeometry(0, std::max(top, height() - 10 - h), width(), h);
  return l;
}

void TSplash::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!image_.isNull())
    p.drawImage(0, 0, image_);
  else
    p.fillRect(rect(), QColor(10, 40, 90));
  p.setPen(color_);
  int y = y_;
  const QFontMetrics fm(font());
  auto line = [&](const QString& s) {
    p.drawText(QRect(0, y, width(), fm.height()), Qt::AlignHCenter | Qt::AlignTop, s);
    y += fm.height() + 5;
  };
  if (!text_.isEmpty()) {
    line(text_);
    if (progressVisible_ && !progressText_.isEmpty()) line(progressText_);
  }
  if (progressVisible_) {
    const int w = width();
    // f is half the bar: a width of 400 at progress 50 gives (200 - 10) / 100 * 50 = 95, so the
    // bar runs from x 105 to 295.
    const int f = static_cast<int>((w / 2.0 - 10) / 100 * progress_);
    p.fillRect(QRect(w / 2 - f, y, 2 * f, 1), color_);
  }
}

void TSplash::mousePressEvent(QMouseEvent* e) {
  // Starts a move that the window system handles, so the frameless window can be dragged.
  if (e->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
}

}  // namespace zk::app
