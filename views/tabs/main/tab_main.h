#pragma once
// The main readings tab: every measured quantity as an LED bar meter with its
// name, units and three numbers, in a row in the order of the meter
// definitions, which the user reorders and thins out. The values are the
// signal store's averagers, read through the main window's FindAP.
#include <QScrollArea>
#include <vector>

#include "core/clock.h"
#include "data/signal/signal_store.h"
#include "ui/frames/sub_form.h"
#include "ui/frames/view_roles.h"
#include "views/tabs/main/led_signal_form.h"

class QHBoxLayout;

namespace zk {
class IDataCollector;
namespace ui {
class ImageList;
}
}  // namespace zk

namespace zk::views {

class TtbMain : public ui::TZK2SubForm,
                public ISignalPushTarget,
                public ui::IRSQSink,
                public ui::IRDSSink,
                public ui::IImageListView {
  Q_OBJECT
 public:
  // The clock times the refresh throttle; it must outlive the tab.
  explicit TtbMain(QWidget* parent = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr,
                   Clock& clock = systemClock());
  void Init() override;
  void CleanUp() override;

  // The pictures of the meters' buttons (shared list, not owned).
  void SetButtonStates(ui::ImageList* states);
  void SetImageLists(ui::TImageLists* lists) override;

  // Refresh from the averagers; throttled unless instant.
  void UpdateSignals(bool instant) override;
  void Do_RSQ(const TZK2_RSQ& rsq, double ts) override;
  void AddRDSData(const IDataCollector& rdsc) override;
  bool GetMayUpdateVisuals() override;
  using TZK2SubFormBase::AlertForm;
  void AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) override;

  TLedSignalForm* FindLedForm(int id) const;
  TLedSignalForm* GetLedForm(TVisualValueB* vvb, bool autoCreate);
  const std::vector<TLedSignalForm*>& LedForms() const { return forms_; }
  QScrollArea* ScrollBox() const { return sbLEDS_; }

  // Swap the definition with its nearest shown neighbour and ask for a
  // configuration broadcast; nothing at the ends.
  void LedShiftLeft(TVisualValueB* vvb);
  void LedShiftRight(TVisualValueB* vvb);
  void LedClicked(TVisualValueB* vvb);

 private:
  TVisualValueList* defs() const;
  bool mpxInput() const;
  void rebuild();
  void shift(TVisualValueB* vvb, int dir);
  void requestConfChange();

  Clock& clock_;
  QScrollArea* sbLEDS_ = nullptr;
  QWidget* row_ = nullptr;
  QHBoxLayout* rowLayout_ = nullptr;
  std::vector<TLedSignalForm*> forms_;
  ui::ImageList* states_ = nullptr;
  int64_t lastVisUpdate_ = 0;
  bool everUpdated_ = false;
};

}  // namespace zk::views
