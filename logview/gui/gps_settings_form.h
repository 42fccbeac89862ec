#pragma once
// "GPS Log View Settings": the threshold marks and the striped flag of the
// ten map signal definitions, with a preview of the gradient they make. The
// dialog edits a copy of the misc definitions; CollectSettings (after OK)
// writes the copy into the record, so Cancel leaves the record untouched,
// Default included.
#include <QString>
#include <functional>
#include <string>

#include "data/meters/gradient.h"
#include "data/meters/visual_value.h"
#include "data/settings/config_data.h"
#include "logview/drive/gps_data.h"
#include "ui/dialogs/custom_settings_form.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QPainter;
class QPushButton;
class QToolButton;

namespace zk::ui {
class IChooser;
}

namespace zk::logview {

class TGPSSettingsForm : public ui::TCustomSettingsForm<TConfigData> {
 public:
  explicit TGPSSettingsForm(QWidget* parent = nullptr);

  void SetGetModifiersEvent(drive::TGetModifiersEvent fn) { FGME = std::move(fn); }
  void SetChooser(ui::IChooser* chooser) { chooser_ = chooser; }
  // The caller's signal list: text and map definition id per signal.
  void AddSignal(const QString& text, int32_t definitionID);
  void SelectSignal(int index);

  void PopulateSettings(TConfigData& config) override;
  void CollectSettings(TConfigData& config) override;
  void DefaultSettings(int pageIndex) override;

  // The edited copy of the misc definitions.
  const TVisualValueList& Definitions() const { return copy_; }
  const TGradient& Grad() const { return grad_; }
  // Shows a message; QMessageBox::information unless replaced.
  std::function<void(const std::string&)> ShowMessage;

  void btnSigAddThrClick(QObject* sender);
  void ColorButtonClick(QObject* sender);
  void lbSigThrDrawItem(QPainter& p, int index, const QRect& rect, bool selected);

 private:
  TVisualValueB* selectedDefinition();
  std::string units();
  void populate();
  void drawPreview();

  bool isPopulating = false;
  TConfigData* FInnerCFG = nullptr;
  TVisualValueList copy_;
  TGradient grad_;
  drive::TGetModifiersEvent FGME;
  ui::IChooser* chooser_ = nullptr;

  QListWidget *lbSignal = nullptr, *lbSigThr = nullptr;
  QDoubleSpinBox* edSigThrVal = nullptr;
  QToolButton* sbSigThrColor = nullptr;
  QPushButton *btnSigAddThr = nullptr, *btnSigDelThr = nullptr;
  QCheckBox* cbGradStriped = nullptr;
  QLabel* Image1 = nullptr;
};

}  // namespace zk::logview
