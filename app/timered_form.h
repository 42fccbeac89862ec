#pragma once
// The auto-closing error window: a dialog over TTimeredFormModel. Messages are
// keyed by a text id, so a repeated error replaces its own line; the OK
// button counts down and closes the window at 0.
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <map>

#include "app/core/shell_ports.h"
#include "app/core/timered_form_model.h"

namespace zk::app {

class TTimeredForm : public QDialog, public IMessageFormPresenter {
 public:
  explicit TTimeredForm(QWidget* parent = nullptr);

  // IMessageFormPresenter
  // A message of the shell's own (a failed write): shown without blocking,
  // and without "Firmware Update", which only a device error offers.
  void ShowMessage(const std::string& textId, const std::string& text) override;
  void DoShow(const std::string& caption, int32_t secondsCountdown, int32_t textId,
              const std::string& text) override;
  bool Visible() override { return model_.Visible(); }
  int32_t ShowModal() override;

  const TTimeredFormModel& Model() const { return model_; }
  // One second of the count-down (the timer's tick; tests call it).
  void Tick();

  void done(int r) override;

 private:
  void sync();
  void focusOK();
  // Over the modal dialog that waits, if any, else over the owner; true when it moved.
  bool placeOverModal();

  QWidget* owner_;
  TTimeredFormModel model_;
  QLabel* lbInfo_;
  QPushButton* btnOK_;
  QPushButton* btnPause_;
  QPushButton* btnFW_;
  QTimer timer1_;
  std::map<std::string, int32_t> textIds_;  // the shell's named messages
};

}  // namespace zk::app
