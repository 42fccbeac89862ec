#pragma once
// The start-up picture: frameless and on top, with a main text, a progress
// text and a one-pixel progress bar under it. The same window shows the
// shutdown's texts.
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace zk::app {

class TSplash : public QWidget {
 public:
  explicit TSplash(QWidget* parent = nullptr);

  void CreateSplash(const QImage& image);
  void ShowSplash();
  // 0: hide now; otherwise after delayMs.
  void HideSplash(int delayMs);
  // Advances the progress by step (wraps to 0 at 100) and shows it.
  void DoProgress(int step, bool doRepaint);
  void StopProgress();

  QString Text() const { return text_; }
  void SetText(const QString& t);
  QString ProgressText() const { return progressText_; }
  void SetProgressText(const QString& t);
  int Y() const { return y_; }
  void SetY(int y);
  int Progress() const { return progress_; }
  bool ProgressVisible() const { return progressVisible_; }
  // The version label under the texts.
  QLabel* AddBottomLabel(const QString& text, int top);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  QImage image_;
  QString text_, progressText_;
  int y_ = -1;
  QColor color_{Qt::white};
  QTimer timer_;
  int progress_ = 0;
  bool progressVisible_ = false;
};

}  // namespace zk::app
