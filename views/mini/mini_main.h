#pragma once
// The main readings window: the strip of seven LED bars (RF, MPX, pilot,
// RDS, left, right, multipath) showing the signal store's exponential
// averages, a compact form of the main readings tab.
#include <QScrollArea>
#include <vector>

#include "data/signal/signal_store.h"
#include "ui/frames/mini_window.h"
#include "ui/frames/view_roles.h"
#include "views/mini/led_signal_form_mini.h"

class QHBoxLayout;

namespace zk::views {

class TsmdimMain : public ui::TMiniWindow, public ISignalPushTarget, public ui::IRSQSink {
  Q_OBJECT
 public:
  explicit TsmdimMain(QWidget* surface = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr,
                      Clock& clock = systemClock());
  void Init() override;
  void CleanUp() override;

  // Refreshes the bars from the averagers; throttled unless instant.
  void UpdateSignals(bool instant) override;
  // A signal-quality record refreshes the bars on the antenna input only.
  void Do_RSQ(const TZK2_RSQ& rsq, double ts) override;

  // The first bar bound to a definition with this id, or none.
  TLedSignalFormMini* FindLedFormByID(int id) const;
  const std::vector<TLedSignalFormMini*>& LedForms() const { return forms_; }
  QScrollArea* ScrollBox() const { return sbLEDS_; }

 protected:
  void ConfigChanged() override;
  // A replay step, and a store just emptied (a retune, a new input, a scan,
  // a recording opened): the bars read at once what the store holds, none
  // rather than the last station's numbers through the settle that follows.
  void ControlsUpdated(TAlertFlagSet flags) override;

 private:
  TLedSignalFormMini* formFor(TVisualValueB& vvb);
  void ledFormClick();

  QScrollArea* sbLEDS_ = nullptr;
  QWidget* row_ = nullptr;
  QHBoxLayout* rowLayout_ = nullptr;
  std::vector<TLedSignalFormMini*> forms_;
};

}  // namespace zk::views
