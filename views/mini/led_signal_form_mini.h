#pragma once
// One bar of the main readings window's strip: the meter's name, a vertical
// LED bar, the current value and the units in brackets, bound to one meter
// definition through the LED binding the main readings tab uses too.
#include <QLabel>
#include <QWidget>
#include <functional>
#include <string>

#include "data/meters/visual_value.h"
#include "ui/controls/led_matrix.h"
#include "ui/frames/form_life.h"
#include "views/tabs/common/led_binding.h"

namespace zk::views {

class TLedSignalFormMini : public QWidget, public ui::TFormLife {
  Q_OBJECT
 public:
  static constexpr int kWidth = 34, kHeight = 170;
  static constexpr int kLabelHeight = 12;

  explicit TLedSignalFormMini(QWidget* parent = nullptr);
  void Init() override;

  TVisualValueB* VVB() const { return binding_.VVB(); }
  int BoundID() const { return binding_.BoundID(); }
  // Binds the definition (null: nothing); shown when it is visible on the LEDs.
  void SetVVB(TVisualValueB* vvb);
  void Unbind() { binding_.Unbind(); }
  void Units(const std::string& altUnits) { binding_.Units(altUnits); }
  void ValueModifier(double valMod) { binding_.ValueModifier(valMod); }
  // The bar shows vNow with its peaks at pMin and pMax; the value label is
  // fmt of vNow and the units. vMin and vMax are not shown.
  void Values(double vMin, double vMax, double vNow, double pMin, double pMax, const char* fmt);
  // No reading: the bar empty, the value "-".
  void NoValue();
  void EnableIndicators(bool enabled);
  bool IndicatorsEnabled() const;

  ui::TLedMatrix32* Bar() const { return lmSignal_; }

  // A click on the bar after its theme moved on; the argument is the definition.
  std::function<void(TVisualValueB*)> OnLedClick;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void lmSignalClick();
  static QFont labelFont();

  QLabel* lbSignalName_ = nullptr;
  ui::TLedMatrix32* lmSignal_ = nullptr;
  QLabel* lbNow_ = nullptr;
  QLabel* lbSignalUnits_ = nullptr;
  TLedBinding binding_;
};

}  // namespace zk::views
