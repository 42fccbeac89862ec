#pragma once
// The side panel of a tab: a column of category panels, each a caption bar
// that collapses or expands its contents. A tab keeps the layout in one word
// of its view settings (a field named "..._Sections"): bit 0 the side panel
// shown, bit 1 + i the i-th panel (top to bottom) expanded.
#include <QScrollArea>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <cstdint>
#include <vector>

class QPushButton;
class QVBoxLayout;

namespace zk::ui {

// The least width that shows a push button's caption and icon whole within
// its frame. The style's default width of a button with a caption makes a
// row of three wider than a side panel; a button given this least width
// still grows with its row.
int ButtonCaptionWidth(const QPushButton& button);

class TCategoryPanel : public QWidget {
  Q_OBJECT
 public:
  TCategoryPanel(const QString& caption, QWidget* parent = nullptr);
  // Children go here.
  QWidget* Content() const { return content_; }
  bool Collapsed() const { return collapsed_; }
  void SetCollapsed(bool on);
  QToolButton* CaptionBar() const { return caption_; }

 signals:
  void collapsedChanged(bool collapsed);

 private:
  QToolButton* caption_;
  QWidget* content_;
  bool collapsed_ = false;
};

// The column scrolls when its open panels are taller than the room it has:
// every control keeps its height, however low the window.
class TCategoryPanelGroup : public QScrollArea {
  Q_OBJECT
 public:
  explicit TCategoryPanelGroup(QWidget* parent = nullptr);
  // Appends a panel (top to bottom) named objectName with the caption.
  TCategoryPanel* AddPanel(const QString& objectName, const QString& caption);
  const std::vector<TCategoryPanel*>& Panels() const { return panels_; }

  // The panels' width, or what their controls need where that is more
  // (ControlsWidth). The group is as wide as the panels while they fit its
  // height, and wider by its scroll bar while they scroll, so that the bar
  // never covers them. Without a width the panels take what the group is
  // given, and the group asks for at least that much room.
  void SetPanelWidth(int width);
  int PanelWidth() const { return panelWidth_; }
  // The least width that shows every panel's caption and controls whole:
  // the widest panel's, open or closed (so that opening a panel never
  // changes the column's width), with the column's margins.
  int ControlsWidth() const;
  // The column the panels stand in.
  QWidget* Body() const { return body_; }

  // The sections word of the group with the side panel's own visibility.
  uint32_t Sections(bool sidePanelShown) const;
  // Expands or collapses the panels by the word; returns bit 0 (side panel shown).
  bool ApplySections(uint32_t word);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Sizes the panels to their width and the group to them, wider by the
  // scroll bar exactly while the panels scroll.
  void fitWidth();

  QWidget* body_;
  QVBoxLayout* layout_;
  std::vector<TCategoryPanel*> panels_;
  int panelWidth_ = 0;
};

}  // namespace zk::ui
