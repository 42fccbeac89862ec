#pragma once
// A single-line edit painted character by character over a grey band that
// marks a chosen run of characters, with ruler ticks above (every
// RulerMajor-th character) and below (every character). The RDS views show
// the programme service name and radio text in it.
#include <QLineEdit>
#include <QRect>
#include <QString>
#include <vector>

namespace zk::ui {

struct LayeredEditProps {
  bool showRuler = false;
  int rulerMajor = 8;
  bool showBKSelection = false;
  int bkSelStart = 0, bkSelLength = 0;
};

// Where one character goes and what is drawn with it.
struct LayeredCell {
  int left, width;  // its column
  bool band;        // the grey band behind it
  bool majorTick;   // the tick above it (only with the ruler)
  bool minorTick;   // the tick below it (only with the ruler)
  int tickX;        // column of both ticks
};

// The cells of characters with the given advances, starting at left.
std::vector<LayeredCell> LayoutLayeredCells(const std::vector<int>& advances, int left,
                                            const LayeredEditProps& props);

class TEditLayered : public QLineEdit {
  Q_OBJECT
 public:
  explicit TEditLayered(QWidget* parent = nullptr);

  bool ShowRuler() const { return props_.showRuler; }
  void SetShowRuler(bool on);
  int RulerMajor() const { return props_.rulerMajor; }
  // Values of 0 or less are ignored.
  void SetRulerMajor(int v);
  bool ShowBKSelection() const { return props_.showBKSelection; }
  void SetShowBKSelection(bool on);
  int BKSelStart() const { return props_.bkSelStart; }
  void SetBKSelStart(int v);
  int BKSelLength() const { return props_.bkSelLength; }
  void SetBKSelLength(int v);

  // The cells of the current text as painted.
  std::vector<LayeredCell> Cells() const;
  // The text area: inside the frame, moved in by 1 more at the left and top.
  QRect TextRect() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString ShownText() const;
  void Set(int& field, int v);
  LayeredEditProps props_;
};

}  // namespace zk::ui
