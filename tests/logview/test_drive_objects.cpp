// The data objects of drive-test points and the log viewer's value modifier.
#include <gtest/gtest.h>

#include <limits>

#include "data/meters/visual_value.h"
#include "logview/drive/gps_data.h"

namespace zk::test {
namespace {

using namespace zk::drive;
using S = TGPSSignalType;

class DriveObjects : public ::testing::Test {
 protected:
  // Each test works on its own copy of the default definitions, and ctx points at that member.
  DriveObjects() {
    visuals = CopyDefaultVisualValues();
    ctx.VisualValues = &visuals;
  }
  TVisualValueList visuals;
  TDriveContext ctx;
};

TEST_F(DriveObjects, ValuesFormatThroughTheModifier) {
  TGPSDataObject d(SignalModifiers(ctx), nullptr);
  // Unset signals read N/A. A true second argument prefixes the signal's name.
  EXPECT_EQ(d.GetValueFmt(S::gstRF, false), "N/A");
  EXPECT_EQ(d.GetValueFmt(S::gstRF, true), "RF: N/A");
  d.SetSignal(S::gstRF, 42.26);
  // 42.26 is rounded to one decimal.
  EXPECT_EQ(d.GetValueFmt(S::gstRF, false), "42.3 dB\xC2\xB5V");
  EXPECT_EQ(d.GetValueFmt(S::gstRF, true), "RF: 42.3 dB\xC2\xB5V");
  const std::string berUnits = FindVisualValue(&visuals, 108)->UnitsText();
  d.SetSignal(S::gstBER, 0.00123);
  // BER keeps five decimals, so 0.00123 shows in full, followed by the units of definition 108.
  EXPECT_EQ(d.GetValueFmt(S::gstBER, false), "0.00123 " + berUnits);

  d.SetSignal(S::gstMPX, 75.0);
  EXPECT_DOUBLE_EQ(d.GetValue(S::gstMPX), 75.0);
  ctx.MPXUnits = TMPXUnit::mpxuPERC;
  // In percent units an MPX of 75 reads as 100.
  EXPECT_DOUBLE_EQ(d.GetValue(S::gstMPX), 100.0);
  EXPECT_EQ(d.GetValueFmt(S::gstMPX, false), "100.0 %");
  d.SetSignal(S::gstPilot, 6.0);
  EXPECT_DOUBLE_EQ(d.GetValue(S::gstPilot), 6.0);  // the pilot has its own unit setting

  // Without a handler values read as stored; the handler cannot change them.
  TGPSDataObject bare(nullptr, nullptr);
  bare.SetSignal(S::gstSQ, 7);
  EXPECT_DOUBLE_EQ(bare.GetSignal(S::gstSQ), 7.0);
  TGPSDataObject meddling([](int, double& v, double&, std::string&, std::string&, std::string&) { v = 1e9; },
                          nullptr);
  meddling.SetSignal(S::gstRF, 40);
  EXPECT_DOUBLE_EQ(meddling.GetSignal(S::gstRF), 40.0);
}

TEST_F(DriveObjects, ModifierTableMatchesTheSignalIds) {
  for (int s = 0; s < kGPSSignalCount; ++s) {
    double v = 0, m = 1;
    std::string name = "in", units = "in", fmt;
    // Fills the texts and format for signal s. Each must match the definition of kGPSSignalIDs[s],
    // and only BER has five decimals.
    GetSignalModifiers(ctx, s, v, m, name, units, fmt);
    const TVisualValueB* vv = FindVisualValue(&visuals, kGPSSignalIDs[size_t(s)]);
    ASSERT_NE(vv, nullptr) << s;
    EXPECT_EQ(name, vv->NameText()) << s;
    EXPECT_EQ(fmt, s == int(S::gstBER) ? "%.5f" : "%.1f") << s;
    // Map ids are the signal ids plus 1000.
    EXPECT_EQ(kGPSMapSignalIDs[size_t(s)], kGPSSignalIDs[size_t(s)] + 1000);
  }
  // An id without a definition leaves the texts as they came.
  TVisualValueList none;
  ctx.VisualValues = &none;
  double v = 0, m = 1;
  std::string name = "kept", units = "u", fmt;
  GetSignalModifiers(ctx, int(S::gstRF), v, m, name, units, fmt);
  EXPECT_EQ(name, "kept");
  EXPECT_EQ(units, "u");
}

TEST_F(DriveObjects, BandScanPeakAndAFLists) {
  TGPSBandScanObject bs(nullptr);
  EXPECT_EQ(bs.Count(), 0);
  // An empty scan starts min at +infinity and max at -infinity, so the first point sets both.
  EXPECT_EQ(bs.MinX(), std::numeric_limits<double>::infinity());
  EXPECT_EQ(bs.MaxY(), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(bs.GetPoint(0), nullptr);
  bs.AddPoint({98.5f, 40});
  bs.AddPoint({87.5f, 55});
  // X is kept as given, and 87.5, added second, becomes MinX.
  EXPECT_DOUBLE_EQ(bs.MinX(), 87.5);
  EXPECT_DOUBLE_EQ(bs.MaxX(), 98.5);
  EXPECT_DOUBLE_EQ(bs.MinY(), 40);
  EXPECT_FLOAT_EQ(bs.GetPoint(1)->X, 87.5f);

  TGPSPeakObject pk(nullptr);
  EXPECT_EQ(pk.Count(), 0);
  pk.AddPoint({101700, 0x5201, 50.5});
  EXPECT_EQ(pk.GetPoint(0)->PI, 0x5201);
  // A negative index gives nullptr too.
  EXPECT_EQ(pk.GetPoint(-1), nullptr);

  TGPSDataObject d(nullptr, nullptr);
  std::vector<std::string> sl{"old"};
  EXPECT_EQ(d.AFCount(), "");
  // With no AFs the text is No AFs, and sl is replaced by its two words rather than appended to.
  EXPECT_EQ(d.GetAFList(&sl), "No AFs");
  EXPECT_EQ(sl, (std::vector<std::string>{"No", "AFs"}));
  d.SetAFList({{3, rds::TAFRegion::afrUnknown}, {25, rds::TAFRegion::afrUnknown}});
  // Two AF codes give 2A and two entries in sl.
  EXPECT_EQ(d.AFCount(), "2A");
  const std::string text = d.GetAFList(&sl);
  EXPECT_NE(text.find("87.8"), std::string::npos) << text;
  EXPECT_EQ(sl.size(), 2u);
}

TEST_F(DriveObjects, ConsumersTellTheClassesApart) {
  TGPSDataObject m(nullptr, nullptr);
  TGPSDataEventObject e(nullptr, nullptr);
  TGPSPeakObject p(nullptr);
  EXPECT_EQ(AsMeasurement(&m), &m);
  // AsMeasurement rejects the event object. AsDataObject accepts it but rejects the peak object
  // and nullptr.
  EXPECT_EQ(AsMeasurement(&e), nullptr);
  EXPECT_EQ(AsDataObject(&e), &e);
  EXPECT_EQ(AsDataObject(&p), nullptr);
  EXPECT_EQ(AsDataObject(nullptr), nullptr);
}

}  // namespace
}  // namespace zk::test
