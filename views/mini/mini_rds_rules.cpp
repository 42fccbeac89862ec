/*
 * Keeps the rules of the mini RDS window that need no widget. TGroupLights holds a state and a
 * last-lit time for each of the 16 types in both versions: Light sets them from a decoded group,
 * Decay turns off lights that were left unlit, and Clear resets all of them. The free functions
 * turn decoded groups and change payloads into the window's raw lines, cell colours and label
 * texts.
 */
#include "views/mini/mini_rds_rules.h"

#include "core/delphi_format.h"
#include "core/endian.h"
#include "data/rds/rds_af.h"
#include "data/rds/rds_analyze.h"
#include "data/rds/rds_collector.h"
#include "data/rds/rds_display_model.h"
#include "data/rds/rds_text.h"

namespace zk::views {

void TGroupLights::Light(const rds::TRDSAnalyzeData& a, int64_t nowMs) {
  // Out-of-range indices are ignored here, before indexing the arrays.
  if (a.curGroupVer > 1 || a.curGroupNum > 15) return;
  // The checks run in order and later ones win. A group with both correctable and uncorrectable
  // errors and BlockBE 1 ends as glUncorrectable; with BlockBE 3 it ends as glOff, but still
  // counts as lit at nowMs.
  uint8_t& s = state_[a.curGroupVer][a.curGroupNum];
  s = glGood;
  lastLit_[a.curGroupVer][a.curGroupNum] = nowMs;
  if (a.curCorrectableErrors > 0) s = glCorrected;
  if (a.curUnCorErrors > 0) s = a.BlockBE == 3 ? glOff : glUncorrectable;
}

bool TGroupLights::Decay(int64_t nowMs) {
  bool changed = false;
  for (int type = 0; type < 16; ++type)
    for (int ver = 0; ver < 2; ++ver)
      if (nowMs - lastLit_[ver][type] > kGroupLightHoldMs && state_[ver][type] != glOff) {
        state_[ver][type] = glOff;
        changed = true;
      }
  return changed;
}

void TGroupLights::Clear(int64_t nowMs) {
  for (auto& v : state_) v.fill(glOff);
  // The constructor calls this with 0, so the first Decay measures from time 0.
  for (auto& v : lastLit_) v.fill(nowMs);
}

TColor LightColor(uint8_t state) {
  switch (state) {
    case glCorrected:
      return 0x00FFFF;  // yellow
    case glGood:
      return 0x00FF00;  // green
    case glUncorrectable:
      return 0x0000FF;  // red
    default:
      // glOff and any unknown state both come out white.
      return 0xFFFFFF;
  }
}

namespace {

std::string rdsChar(uint8_t code) {
  // Code table 0 is always used.
  const char16_t c = rds::RDSCharToUnicode(code, 0);
  std::string out;
  // UTF-8 of one UTF-16 unit (the tables hold no surrogates).
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace

std::string RawGroupLine(const rds::TRDSAnalyzeData& a) {
  // Only the low bit counts, so any version other than 0 or 1 still yields A or B.
  const std::string ver(1, static_cast<char>('A' + (a.curGroupVer & 1)));
  // Blocks C and D are each followed by their high byte's character, then their low byte's.
  return DelphiFormat("%2d%s:%.4x %.4x %.4x %s%s %.4x %s%s",
                      {int64_t{a.curGroupNum}, ver, int64_t{a.BlockA}, int64_t{a.BlockB}, int64_t{a.BlockC},
                       rdsChar(static_cast<uint8_t>(a.BlockC >> 8)), rdsChar(static_cast<uint8_t>(a.BlockC)),
                       int64_t{a.BlockD}, rdsChar(static_cast<uint8_t>(a.BlockD >> 8)),
                       rdsChar(static_cast<uint8_t>(a.BlockD))});
}

TColor RawGroupColor(const rds::TRDSAnalyzeData& a) {
  TColor c = kNoCellColor;
  if (a.curCorrectableErrors > 0) c = 0xD8FFFF;
  // Uncorrectable errors override the corrected colour.
  if (a.curUnCorErrors > 0) c = 0xD8D8FF;
  return c;
}

std::string DIText(std::span<const uint8_t> payload) {
  // The DI number comes in brackets, then the four bits' texts in bit order 0..3.
  std::string t = "(" + rds::TRDSDataCollector::DI2Num(payload) + ") ";
  for (int bit = 0; bit < 4; ++bit) {
    if (bit) t += ", ";
    t += rds::TRDSDataCollector::DI2Str(payload, bit, "??");
  }
  return t;
}

std::string AFCountText(std::span<const uint8_t> payload) {
  rds::TAFListInfo info;
  rds::AF2Info(payload, info);
  const char* method = info.Method == rds::TAFMethod::afmA   ? "A"
                       : info.Method == rds::TAFMethod::afmB ? "B"
                                                             : "??";
  return std::to_string(info.AFS.size()) + method;
}

std::vector<std::string> AFMemoLines(std::span<const uint8_t> payload, const NumberLocale& locale) {
  rds::TAFListInfo info;
  rds::AF2Info(payload, info);
  if (info.AFS.empty()) return {"No AFs"};
  return rds::AF2StrArray(info.AFS, locale);
}

std::string ClockTimeText(std::span<const uint8_t> payload) {
  if (payload.size() < 8) return {};
  // The payload holds two little-endian 32-bit values at offsets 0 and 4; any bytes past 8 are
  // ignored.
  const auto mjd = readLE<uint32_t>(payload.data());
  const auto hms = readLE<uint32_t>(payload.data() + 4);
  const rds::TClockTexts t = rds::ClockTexts(mjd, hms);
  return t.Date + ", " + t.Time;
}

}  // namespace zk::views
