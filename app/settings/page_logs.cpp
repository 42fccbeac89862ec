/*
 * Builds the Logs tab: check boxes for the raw, watermark and summary logs, the summary interval,
 * and eleven boxes that choose which RDS changes are logged. The log boxes, the data-change box
 * and the interval are bound to pages_.logs. The eleven change boxes instead share one bit mask,
 * pages_.logs.changeBits, in which box i owns bit i. Show reads the mask back bit by bit with
 * populating_ raised, so the toggles it causes do not rewrite the mask.
 */
#include "app/settings/page_logs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

namespace zk::app {

namespace {

// The change boxes in bit order.
struct ChangeBox {
  const char* name;
  const char* caption;
};
// The order fixes the bits: entry i is bit 1<<i in changeBits, so Frequency is bit 0 and AF is bit
// 10. Reordering the entries changes the meaning of every stored mask.
constexpr std::array<ChangeBox, 11> kChangeBoxes{{{"cbFreq", "Frequency"},
                                                  {"cbTP", "TP"},
                                                  {"cbTA", "TA"},
                                                  {"cbMS", "MS"},
                                                  {"cbPI", "PI/CALL"},
                                                  {"cbPTY", "PTY"},
                                                  {"cbDI", "DI"},
                                                  {"cbCT", "CT"},
                                                  {"cbRT", "RT"},
                                                  {"cbPS", "PS"},
                                                  {"cbAF", "AF"}}};

}  // namespace

TPageLogs::TPageLogs(QTabWidget* pc, TSettingsPages& pages, TSettingsServices& services)
    : TSettingsPage(pc, "tabLogs", "Logs", pages, services) {
  auto* grid = new QGridLayout(this);
  grid->addWidget(cbSaveRAWLog = Check(this, "cbSaveRAWLog", "Save RDS Raw Log"), 0, 0);
  grid->addWidget(cbSaveACRDLog = Check(this, "cbSaveACRDLog", "Save Watermark Log"), 1, 0);
  grid->addWidget(cbSaveEXTLog = Check(this, "cbSaveEXTLog", "Save RDS Summary Log at"), 2, 0);
  grid->addWidget(edLogTime = Spin(this, "edLogTime", kLogTimeRange, ""), 2, 1);
  grid->addWidget(new QLabel("min.", this), 2, 2);
  grid->addWidget(cbDataChange = Check(this, "cbDataChange", "Save data change on"), 3, 0);
  auto* kinds = new QWidget(this);
  auto* kl = new QGridLayout(kinds);
  // A left margin of 20 indents the change boxes under "Save data change on".
  kl->setContentsMargins(20, 0, 0, 0);
  for (size_t i = 0; i < kChangeBoxes.size(); ++i) {
    changeBoxes[i] = Check(kinds, kChangeBoxes[i].name, kChangeBoxes[i].caption);
    // The boxes fill six rows per column: i=0..5 go to column 0 and i=6..10 to column 1. For
    // example, i=8 (CT) lands at row 2, column 1.
    kl->addWidget(changeBoxes[i], static_cast<int>(i % 6), static_cast<int>(i / 6));
    const uint32_t bit = 1u << i;
    // Each handler sets or clears only its own bit. It is skipped while populating_ is set, so
    // Show does not rewrite the mask as it checks the boxes.
    connect(changeBoxes[i], &QCheckBox::toggled, this, [this, bit](bool on) {
      if (!populating_)
        pages_.logs.changeBits = on ? (pages_.logs.changeBits | bit) : (pages_.logs.changeBits & ~bit);
    });
  }
  grid->addWidget(kinds, 4, 0, 1, 3);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(5, 1);

  Bind(cbSaveRAWLog, pages_.logs.rawLog);
  Bind(cbSaveACRDLog, pages_.logs.watermarkLog);
  Bind(cbSaveEXTLog, pages_.logs.summaryLog);
  Bind(cbDataChange, pages_.logs.dataChange);
  Bind(edLogTime, pages_.logs.logTime);
}

void TPageLogs::Show() {
  populating_ = true;
  const TLogsPage& l = pages_.logs;
  cbSaveRAWLog->setChecked(l.rawLog);
  cbSaveACRDLog->setChecked(l.watermarkLog);
  cbSaveEXTLog->setChecked(l.summaryLog);
  edLogTime->setValue(l.logTime);
  cbDataChange->setChecked(l.dataChange);
  // Box i is checked when bit i is set. For example, changeBits 0x5 checks Frequency and TA.
  for (size_t i = 0; i < changeBoxes.size(); ++i) changeBoxes[i]->setChecked((l.changeBits >> i) & 1u);
  populating_ = false;
}

}  // namespace zk::app
