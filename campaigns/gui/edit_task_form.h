#pragma once
// The task editor: creates or edits one task and picks or names its
// campaign. It only checks the input (campaign_tab_rules.h); the campaign
// tab turns the fields into model changes. One editor lives as long as the
// tab, which sets the mode and the contexts before every showing, in the
// order mode, type, manager, task, campaign.
#include <QString>
#include <cstdint>
#include <functional>

#include "campaigns/campaign_model.h"
#include "ui/dialogs/custom_edit_form.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace zk::campaigns {

class TEditTaskForm : public ui::TCustomEditForm {
  Q_OBJECT
 public:
  // The contexts; the type travels as the integer value of TCampaignType.
  static constexpr int kContextTask = 1;
  static constexpr int kContextCampaign = 2;
  static constexpr int kContextType = 3;
  static constexpr int kContextManager = 4;

  explicit TEditTaskForm(QWidget* owner = nullptr);

  void SetEditMode(ui::TFormEditMode mode) override;
  void SetEditContext(int kind, void* value) override;
  void* GetEditContext(int kind) const override;
  static void* TypeContext(TCampaignType type) { return reinterpret_cast<void*>(intptr_t(type)); }

  // edFreq's step in MHz.
  void SetFreqStep(double mhz);

  // The campaign of the selected combo item (null with free text).
  TCampaign* SelectedCampaign() const;
  QString CampaignText() const;
  // The task's frequency (kHz, frequency page) or PI (PI page).
  int32_t TaskFreq() const;
  // Drops a key in edPI or edCall; the system's beep unless a test replaces it.
  std::function<void()> Beep;

  QComboBox* cbCampaigns = nullptr;
  QLineEdit* edName = nullptr;
  QDoubleSpinBox* edFreq = nullptr;
  QLineEdit* edPI = nullptr;
  QLineEdit* edCall = nullptr;
  QSpinBox* edObserve = nullptr;

 protected:
  bool CanCloseOK() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Every opening starts at the campaign field, whatever field the last use
  // ended in: one editor serves every New and Edit.
  void showEvent(QShowEvent* event) override;

 private:
  void edCallKeyUp();
  void edPIChange();

  QLabel *lbFreq_ = nullptr, *lbMHz_ = nullptr, *lbPI_ = nullptr, *lbCALL_ = nullptr;
  TCampaignTask* FTask = nullptr;
  TCampaign* FCampaign = nullptr;
  TCampaignType FCType = TCampaignType::cmptFreq;
  TCampaignManager* FCampaignManager = nullptr;
};

}  // namespace zk::campaigns
