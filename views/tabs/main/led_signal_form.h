#pragma once
// One LED bar meter of the main readings tab, bound to one meter definition:
// name, bar, units, and the three numbers (max, now, min), with buttons that
// shift it left or right in the row or close it. The definition belongs to
// the settings; the form only reads it, but for LedVisible (close) and
// LedTheme (a click on the bar cycles the theme).
#include <QLabel>
#include <QString>
#include <QWidget>
#include <functional>
#include <span>
#include <string>

#include "data/meters/visual_value.h"
#include "ui/controls/buttons.h"
#include "ui/controls/led_matrix.h"
#include "ui/frames/form_life.h"
#include "views/tabs/common/led_binding.h"

namespace zk::views {

class TLedSignalForm : public QWidget, public ui::TFormLife {
  Q_OBJECT
 public:
  static constexpr int kWidth = 88, kHeight = 609;
  // Pixels above and below the bar in the form.
  static constexpr int kBarTop = 36, kBarBottomGap = 62;

  explicit TLedSignalForm(QWidget* parent = nullptr);
  void Init() override;

  const TVisualValueB* VVB() const { return binding_.VVB(); }
  // The id of the definition bound last; kept when the record is let go.
  int BoundID() const { return binding_.BoundID(); }
  // Lets go of the record without reading it (it may be gone) and hides.
  void Unbind() {
    binding_.Unbind();
    hide();
  }
  TVisualValueB* VVB() { return binding_.VVB(); }
  void SetVVB(TVisualValueB* vvb);
  // Units shown instead of the definition's; empty: the definition's.
  void Units(const std::string& altUnits);
  // Scales the bar's range and colour marks (4/3 for percent units).
  void ValueModifier(double valMod);
  void Values(double vMin, double vMax, double vNow, double pMin, double pMax, const char* fmt);
  // Bar: vLed[0] peak min, [1] peak max, [2] value (NaN: the bar shows no
  // reading); labels max/now/min from vLabel (NaN: "-") with the captions
  // vLabelName[i] + ":" (else Max/Now/Min).
  void ValuesLabels(std::span<const double> vLed, std::span<const double> vLabel,
                    std::span<const std::string> vLabelName, const char* fmt);
  // No reading: the bar empty, every number "-".
  void NoValue();
  void EnableIndicators(bool enabled);
  bool IndicatorsEnabled() const;

  ui::TLedMatrix32* Bar() const { return lmSignal_; }

  // Sender is the definition.
  std::function<void(TVisualValueB*)> OnShiftLeft, OnShiftRight, OnLedClick;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void fitName();
  void setColours(double valMod);
  void btnCloseClick();
  void lmSignalClick();

  QLabel* lbSignalName_ = nullptr;
  ui::TLedMatrix32* lmSignal_ = nullptr;
  QLabel* lbSignalUnits_ = nullptr;
  QLabel *Label1_ = nullptr, *Label3_ = nullptr, *Label2_ = nullptr;
  // A row's caption, shortened (its whole text as the hint) where the
  // number beside it leaves too little room.
  void setCaption(QLabel* caption, const QLabel* value, const QString& text);
  void place();
  void fitCaptions();
  QLabel *lbMax_ = nullptr, *lbNow_ = nullptr, *lbMin_ = nullptr;
  ui::TColorButton *btnLeft_ = nullptr, *btnClose_ = nullptr, *btnRight_ = nullptr;
  TLedBinding binding_;
};

}  // namespace zk::views
