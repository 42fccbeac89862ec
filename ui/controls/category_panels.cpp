#include "ui/controls/category_panels.h"

#include <QVBoxLayout>

namespace zk::ui {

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
  connect(caption_, &QToolButton::clicked, this, [this] { SetCollapsed(!collapsed_); });
}

void TCategoryPanel::SetCollapsed(bool on) {
  if (on == collapsed_) return;
  collapsed_ = on;
  content_->setVisible(!on);
  caption_->setArrowType(on ? Qt::RightArrow : Qt::DownArrow);
  emit collapsedChanged(on);
}

TCategoryPanelGroup::TCategoryPanelGroup(QWidget* parent) : QWidget(parent) {
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(2, 2, 2, 2);
  layout_->setSpacing(4);
  layout_->addStretch(1);
}

TCategoryPanel* TCategoryPanelGroup::AddPanel(const QString& objectName, const QString& caption) {
  auto* p = new TCategoryPanel(caption, this);
  p->setObjectName(objectName);
  layout_->insertWidget(layout_->count() - 1, p);
  panels_.push_back(p);
  return p;
}

uint32_t TCategoryPanelGroup::Sections(bool sidePanelShown) const {
  uint32_t w = sidePanelShown ? 1u : 0u;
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
