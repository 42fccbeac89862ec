#include "app/timered_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zk::app {

TTimeredForm::TTimeredForm(QWidget* parent) : QDialog(parent), owner_(parent) {
  setObjectName("TmrForm");
  setWindowTitle("Error");
  lbInfo_ = new QLabel(this);
  lbInfo_->setObjectName("lbInfo");
  lbInfo_->setWordWrap(true);
  lbInfo_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lbInfo_->setContentsMargins(8, 8, 8, 8);
  lbInfo_->setMinimumWidth(360);
  auto* panel = new QWidget(this);
  panel->setObjectName("Panel1");
  btnOK_ = new QPushButton("OK", panel);
  btnOK_->setObjectName("btnOK");
  btnOK_->setDefault(true);
  btnPause_ = new QPushButton("Pause", panel);
  btnPause_->setObjectName("btnPause");
  btnFW_ = new QPushButton("Firmware Update", panel);
  btnFW_->setObjectName("btnFW");
  auto* row = new QHBoxLayout(panel);
  row->addStretch(1);
  row->addWidget(btnFW_);
  row->addWidget(btnPause_);
  row->addWidget(btnOK_);
  auto* col = new QVBoxLayout(this);
  col->addWidget(lbInfo_, 1);
  col->addWidget(panel);
  col->setSizeConstraint(QLayout::SetFixedSize);  // sized to its contents

  timer1_.setInterval(1000);
  connect(&timer1_, &QTimer::timeout, this, [this] { Tick(); });
  connect(btnOK_, &QPushButton::clicked, this, [this] { done(kModalOK); });
  connect(btnFW_, &QPushButton::clicked, this, [this] { done(kModalYes); });
  connect(btnPause_, &QPushButton::clicked, this, [this] {
    model_.Pause();
    timer1_.stop();
    sync();
  });
}

void TTimeredForm::sync() {
  setWindowTitle(QString::fromStdString(model_.Caption()));
  QString label = QString::fromStdString(model_.Label());
  label.replace("\r\n", "\n");
  if (label.endsWith('\n')) label.chop(1);
  lbInfo_->setText(label);
  btnOK_->setText(QString::fromStdString(model_.OkCaption()));
  btnFW_->setVisible(model_.OffersFirmwareUpdate());
  adjustSize();
}

void TTimeredForm::focusOK() {
  // A window shown again gives the focus back to the button that had it; a
  // pressed "Firmware Update" would then take the next Enter meant for OK.
  btnOK_->setFocus(Qt::OtherFocusReason);
}

void TTimeredForm::DoShow(const std::string& caption, int32_t secondsCountdown, int32_t textId,
                          const std::string& text) {
  const bool wasShown = model_.Visible();
  model_.DoShow(caption, secondsCountdown, textId, text);
  if (!wasShown) timer1_.stop();  // starts with the window
  sync();
}

bool TTimeredForm::placeOverModal() {
  // A message that comes while a modal dialog waits (a PDF the print preview
  // could not write) belongs over that dialog: under it, the user would not
  // see it, nor could press its buttons.
  QWidget* modal = QApplication::activeModalWidget();
  QWidget* over = modal && modal != this && !isAncestorOf(modal) ? modal : owner_;
  if (parentWidget() == over) return false;
  setParent(over, windowFlags());
  return true;
}

void TTimeredForm::ShowMessage(const std::string& textId, const std::string& text) {
  auto [it, added] = textIds_.emplace(textId, 0);
  if (added) it->second = 100000 + static_cast<int32_t>(textIds_.size());
  const bool wasShown = model_.Visible();
  model_.AddNotice("Error", 20, it->second, text);
  if (!wasShown) timer1_.stop();  // starts with the window
  sync();
  const bool moved = placeOverModal();
  if (model_.BeginShow()) {
    if (model_.TimerEnabled()) timer1_.start();
    sync();
    focusOK();
    show();
  } else if (moved && model_.Visible()) {
    show();  // a new parent hides the window
  }
}

int32_t TTimeredForm::ShowModal() {
  const bool notice = model_.Visible();
  if (!model_.BeginModal()) return kModalNone;
  placeOverModal();
  if (notice)
    hide();  // a shown window turns modal only when it is shown again; its count-down goes on
  else if (model_.TimerEnabled())
    timer1_.start();
  sync();
  if (!notice) focusOK();
  exec();
  return model_.ModalResult();
}

void TTimeredForm::Tick() {
  model_.TimerTick();
  if (!model_.Visible()) {
    done(model_.ModalResult());
    return;
  }
  sync();
}

void TTimeredForm::done(int r) {
  // Closing by the title bar or Escape counts as OK.
  if (model_.Visible()) model_.CloseWith(r == QDialog::Rejected ? kModalOK : r);
  timer1_.stop();
  sync();
  QDialog::done(r);
}

}  // namespace zk::app
