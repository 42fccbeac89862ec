/*
 * Builds a tab's side column of collapsible panels. Each panel is a bold caption button over a
 * content widget that the button hides or shows. The group stacks the panels in a scrolled body
 * above a trailing stretch. fitWidth recomputes widths whenever the group resizes or the body
 * posts a layout request. So opening or closing a panel can add or remove the scroll bar's width.
 * Sections and ApplySections pack each panel's open state into a word, with bit 0 for the side
 * panel.
 */
#include "ui/controls/category_panels.h"

#include <QEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace zk::ui {

int ButtonCaptionWidth(const QPushButton& button) {
  // The frame and a little air on each side of the caption.
  constexpr int kBeside = 5;
  // An icon adds its width plus a 4-pixel gap. For example, a 60-pixel caption with a 16-pixel
  // icon gives 60 + 20 + 10 = 90.
  const int icon = button.icon().isNull() ? 0 : button.iconSize().width() + 4;
  return button.fontMetrics().horizontalAdvance(button.text()) + icon + 2 * kBeside;
}

TCategoryPanel::TCategoryPanel(const QString& caption, QWidget* parent) : QWidget(parent) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(2);
  caption_ = new QToolButton(this);
  caption_->setObjectName("caption");
  caption_->setText(caption);
  caption_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  caption_->setArrowType(Qt::DownArrow);
  caption_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  caption_->setAutoRaise(true);
  QFont f = caption_->font();
  f.setBold(true);
  caption_->setFont(f);
  content_ = new QWidget(this);
  content_->setObjectName("content");
  l->addWidget(caption_);
  l->addWidget(content_);
  // SetCollapsed ignores a value it already holds, so collapsedChanged is emitted only on a real
  // change.
  connect(caption_, &QToolButton::clicked, this, [this] { SetCollapsed(!collapsed_); });
}

void TCategoryPanel::SetCollapsed(bool on) {
  if (on == collapsed_) return;
  collapsed_ = on;
  content_->setVisible(!on);
  caption_->setArrowType(on ? Qt::RightArrow : Qt::DownArrow);
  emit collapsedChanged(on);
}

TCategoryPanelGroup::TCategoryPanelGroup(QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The panels take the group's height where they fit (the stretch below
  // them takes the rest) and their own where they do not.
  setWidgetResizable(true);
  body_ = new QWidget;
  body_->setObjectName("body");
  layout_ = new QVBoxLayout(body_);
  layout_->setContentsMargins(2, 2, 2, 2);
  layout_->setSpacing(4);
  // The stretch must stay the last item; AddPanel inserts each new panel at count() - 1, just
  // above it.
  layout_->addStretch(1);
  setWidget(body_);
  // The body's least height changes as panels open and close.
  body_->installEventFilter(this);
}

TCategoryPanel* TCategoryPanelGroup::AddPanel(const QString& objectName, const QString& caption) {
  auto* p = new TCategoryPanel(caption, body_);
  p->setObjectName(objectName);
  layout_->insertWidget(layout_->count() - 1, p);
  panels_.push_back(p);
  return p;
}

void TCategoryPanelGroup::SetPanelWidth(int width) {
  panelWidth_ = width;
  fitWidth();
}

int TCategoryPanelGroup::ControlsWidth() const {
  int widest = 0;
  for (const TCategoryPanel* p : panels_)
    widest = std::max({widest, p->CaptionBar()->minimumSizeHint().width(), p->Content()->minimumSizeHint().width()});
  const QMargins m = layout_->contentsMargins();
  return widest + m.left() + m.right();
}

void TCategoryPanelGroup::fitWidth() {
  const int panels = std::max(panelWidth_, ControlsWidth());
  // Whether the panels scroll follows from the heights alone (there is no
  // sideways scrolling), so widening never changes it back.
  const bool scrolls = body_->minimumSizeHint().height() > height() - 2 * frameWidth();
  const int bar = scrolls ? verticalScrollBar()->sizeHint().width() : 0;
  const int w = panels + frameWidth() * 2 + bar;
  // Without a panel width only a minimum is set, and the group may grow with its parent.
  if (panelWidth_ <= 0) {
    if (minimumWidth() != w) setMinimumWidth(w);
    return;
  }
  // Fixed widths are set only when they differ, so a call that changes nothing leaves the geometry
  // untouched.
  if (body_->minimumWidth() != panels || body_->maximumWidth() != panels) body_->setFixedWidth(panels);
  if (minimumWidth() != w || maximumWidth() != w) setFixedWidth(w);
}

bool TCategoryPanelGroup::eventFilter(QObject* watched, QEvent* event) {
  if (watched == body_ && event->type() == QEvent::LayoutRequest) fitWidth();
  return QScrollArea::eventFilter(watched, event);
}

void TCategoryPanelGroup::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  // The base class runs first so that height() in fitWidth is already the new one.
  fitWidth();
}

uint32_t TCategoryPanelGroup::Sections(bool sidePanelShown) const {
  uint32_t w = sidePanelShown ? 1u : 0u;
  // Bit 0 leaves room for 31 panels, and later panels are not stored. For example, side panel
  // shown with panels 0 and 2 open gives 1 | 2 | 8 = 11.
  for (size_t i = 0; i < panels_.size() && i < 31; ++i)
    if (!panels_[i]->Collapsed()) w |= 1u << (i + 1);
  return w;
}

bool TCategoryPanelGroup::ApplySections(uint32_t word) {
  for (size_t i = 0; i < panels_.size() && i < 31; ++i)
    panels_[i]->SetCollapsed((word & (1u << (i + 1))) == 0);
  return (word & 1u) != 0;
}

}  // namespace zk::ui
