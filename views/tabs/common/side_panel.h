#pragma once
// The switch that shows or hides a tab's side panel of controls: a colour
// button beside the chart whose picture and hint say what a click does.
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace zk::ui {
class TColorButton;
class TImageLists;
}  // namespace zk::ui

namespace zk::views {

// The button's first picture and hint for a panel that is shown or hidden.
struct TSidePanelLook {
  int startIndex;
  const char* hint;
};
constexpr TSidePanelLook SidePanelLook(bool shown) {
  return shown ? TSidePanelLook{32, "Hide Controls"} : TSidePanelLook{36, "Show Controls"};
}

class TSidePanelSwitch : public QObject {
  Q_OBJECT
 public:
  // A click on button toggles panel; neither is owned.
  TSidePanelSwitch(ui::TColorButton* button, QWidget* panel, QObject* parent = nullptr);

  void Show(bool shown);
  bool Shown() const;

 signals:
  // After every change by the user or by Show.
  void toggled(bool shown);

 private:
  QPointer<ui::TColorButton> button_;
  QPointer<QWidget> panel_;
};

// A tab's button pictures from the glyph list: the side-panel switch (16 x 16)
// and every picture button under tab. Without lists the switch loses its
// pictures and the others keep theirs.
void ApplyTabGlyphs(QWidget* tab, ui::TColorButton* hideOpts, ui::TImageLists* lists);

}  // namespace zk::views
