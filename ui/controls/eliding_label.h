#pragma once
// A caption that ends in an ellipsis where its room is narrower than its
// text, with the whole text as its hint. It asks for its whole text and
// gives way down to its first letters, so a row of captions over narrow
// columns does not push the page past its edge. For captions only: values
// and units are never cut.
#include <QLabel>
#include <QString>

namespace zk::ui {

// The letters an elided caption keeps at least before its ellipsis.
inline constexpr int kElidedCaptionKeeps = 3;

class TElidingLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TElidingLabel(const QString& text, QWidget* parent = nullptr);

  // The whole text (what text() shows may be elided).
  const QString& FullText() const { return full_; }
  void SetFullText(const QString& text);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fit();
  // The width a text takes in the label, its margins included.
  int widthFor(const QString& text) const;

  QString full_;
};

}  // namespace zk::ui
