/*
 * Turns the GPS automaton's packets into published changes. AddData feeds raw bytes to FPAGPS,
 * whose packet callback reaches OnGPSPacket. OnGPSPacket separates NMEA sentences from UBX frames
 * and passes sentences to handleSentence. The setters store position, time, dilution, fix and
 * satellite state, and call AddChange only when a value differs, each with its own id and a
 * little-endian payload. FLastMessageID holds the previous sentence type, so a run of GSA or GSV
 * sentences is recognised and the run's satellite list is published when the next run starts.
 */
#include "data/gps/gps_collector.h"
#include "core/nan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zk {
namespace {
}

TGPSDataCollector::TGPSDataCollector(Clock& clock, DateTimeSource now) : TCustomDataCollector(clock, std::move(now)) {
  // Every packet batch from the automaton reaches OnGPSPacket through this callback.
  FPAGPS.SetOnPacket([this](TCustomAutomata& a) { OnGPSPacket(a); });
}

TGPSDataCollector::~TGPSDataCollector() = default;

void TGPSDataCollector::Clear() {
  TCustomDataCollector::Clear();
  FAltitude = FGeoid = FPDOP = FHDOP = FVDOP = FSpeed = FCourse = FHAccuracy = kNaN;
  // The compact flags survive Clear, while everything else goes back to its default.
  const uint8_t compactDT = FUTCDateTime.compact, compactLat = FLat.compact, compactLon = FLon.compact;
  FUTCDateTime = TUTCDateTime{};
  FUTCDateTime.compact = compactDT;
  FLat = TGPSCoord{};
  FLat.compact = compactLat;
  FLon = TGPSCoord{};
  FLon.compact = compactLon;
  // A GSA fix is masked to 0..255, so -1 makes the first GSA always publish its fix.
  FFix = -1;
  FMode = 'X';
  FSats.clear();
}

void TGPSDataCollector::AddData(const void* data, int dataSize, double dt, int dataType) {
  // The base collector sees every block, even an empty one, before the length check.
  TCustomDataCollector::AddData(data, dataSize, dt, dataType);
  if (!data || dataSize <= 0) return;
  FPAGPS.OnData(data, static_cast<size_t>(dataSize));
}

void TGPSDataCollector::OnGPSPacket(TCustomAutomata& automaton) {
  for (size_t i = 0; i < automaton.PacketCount(); ++i) {
    const PPack p = automaton.GetPacket(i);
    if (!p || p->DataSize == 0) continue;
    const uint8_t* d = p->Data();
    if (d[0] == '$') {
      if (p->DataSize < 6) continue;
      FMessage.Clear();
      // Six bytes frame the text: "$" in front, and "*", two hex digits, CR and LF behind.
      const size_t textLen = p->DataSize - 6;  // without "$" and "*hh\r\n"
      const uint8_t* text = d + 1;
      FMessage.Load(text, textLen);
      // Addresses starting with "_" are published raw and not interpreted, and they do not update
      // FLastMessageID, so they do not break a GSA or GSV run.
      if (!FMessage.Address().empty() && FMessage.Address()[0] == '_') {
        AddChange(gpsSentenceProprietary, text, static_cast<int>(textLen));
        continue;
      }
      AddChange(gpsSentence, text, static_cast<int>(textLen));
      handleSentence(text, textLen);
      FLastMessageID = FMessage.MsgID();
      FLastMessageTalker = FMessage.Talker();
    } else if (d[0] == 0xB5 && p->DataSize >= 8) {
      const uint8_t cls = d[2], id = d[3];
      int change = 0;
      if (cls == 0x0A && id == 0x04) change = gpsUBXMonVer;
      else if (cls == 0x0A && id == 0x09) change = gpsUBXMonHW;
      else if (cls == 0x06 && id == 0x06) change = gpsUBXCfgDat;
      if (change) AddChange(change, d, static_cast<int>(p->DataSize));
    }
  }
}

void TGPSDataCollector::handleSentence(const uint8_t* text, size_t textLen) {
  const TGPSMessage& m = FMessage;
  switch (m.ID()) {
    case TGPSMessageID::gmtZDA: {
      SetUTCTime(ParseNMEATime(m.GetField(0)));
      TUTCDateTime d;
      d.dd = static_cast<uint8_t>(m.GetIField(1));
      d.mon = static_cast<uint8_t>(m.GetIField(2));
      int64_t y = m.GetIField(3);
      // A two-digit year is taken as a year of the 2000s.
      if (y < 100) y += 2000;
      d.yy = static_cast<uint16_t>(y);
      SetUTCDate(d);
      break;
    }
    case TGPSMessageID::gmtGGA:
      // Field 5 reads 0 when there is no fix; then position and height stay as they were.
      if (m.GetIField(5) != 0) {
        SetLat(ParseNMEALat(m.GetField(1), m.GetField(2)));
        SetLon(ParseNMEALon(m.GetField(3), m.GetField(4)));
        SetAltitude(m.GetFField(8));
        SetGeoid(m.GetFField(10));
      }
      break;
    case TGPSMessageID::gmtGLL:
      if (m.GetField(5) == "A") {
        SetLat(ParseNMEALat(m.GetField(0), m.GetField(1)));
        SetLon(ParseNMEALon(m.GetField(2), m.GetField(3)));
        SetUTCTime(ParseNMEATime(m.GetField(4)));
      }
      break;
    case TGPSMessageID::gmtGSA: {
      SetFix(static_cast<int>(m.GetIField(1) & 0xFF));
      const std::string mode = m.GetField(0);
      if (!mode.empty()) SetMode(mode[0]);
      SetPDOP(m.GetFField(14));
      SetHDOP(m.GetFField(15));
      SetVDOP(m.GetFField(16));
      // The first GSA after any other sentence publishes the used list gathered in the previous
      // run and then clears it, so the published list trails by one run.
      if (FLastMessageID != "GSA") {
        const auto used = GetUsedSats();
        AddChange(gpsUsedSats, used.data(), static_cast<int>(used.size()));
        for (auto& s : FSats) s.Used = 0;
      }
      for (int f = 2; f <= 13; ++f) {
        const auto num = static_cast<int16_t>(m.GetIField(f) & 0xFF);
        // Satellite slots in fields 2 to 13 that read 0 are skipped.
        if (num != 0) findOrAddSat(num).Used = 1;
      }
      break;
    }
    case TGPSMessageID::gmtGSV: {
      if (FLastMessageID != "GSV") {
        // Every known satellite goes out, including those not in view, before InView is cleared
        // for the new run.
        const auto sats = GetSats(false);
        std::vector<uint8_t> bytes(sats.size() * TGPSSatellite::kSize);
        for (size_t i = 0; i < sats.size(); ++i) sats[i].store(bytes.data() + i * TGPSSatellite::kSize);
        AddChange(gpsSatsInView, bytes.data(), static_cast<int>(bytes.size()));
        for (auto& s : FSats) s.InView = 0;
      }
      // After three header fields, each satellite takes four: number, elevation, azimuth and SNR.
      // 19 fields give 4 blocks in fields 3 to 18, and 17 fields give 3, ignoring the partial
      // block.
      const int blocks = std::max(0, (m.Count() - 3) / 4);
      for (int k = 0; k < blocks; ++k) {
        const auto num = static_cast<int16_t>(m.GetIField(3 + 4 * k));
        if (num == 0) continue;
        TGPSSatellite& s = findOrAddSat(num);
        s.InView = 1;
        s.Elevation = static_cast<uint8_t>(m.GetIField(4 + 4 * k));
        s.Azimuth = static_cast<uint16_t>(m.GetIField(5 + 4 * k));
        // An empty SNR field is stored as -1, the same value a newly added satellite starts with.
        s.SNR = m.GetField(6 + 4 * k).empty() ? int16_t(-1) : static_cast<int16_t>(m.GetIField(6 + 4 * k));
      }
      break;
    }
    case TGPSMessageID::gmtRMC:
      if (m.GetField(1) == "A") {
        SetUTCTime(ParseNMEATime(m.GetField(0)));
        const std::string date = m.GetField(8);
        TUTCDateTime d;
        // The date is six digits, two each for day, month and year. Anything else leaves d
        // default-constructed, and that value is still passed on.
        if (date.size() >= 6) {
          const auto two = [&](size_t pos) { return (date[pos] - '0') * 10 + (date[pos + 1] - '0'); };
          bool ok = true;
          for (size_t i = 0; i < 6; ++i) ok = ok && date[i] >= '0' && date[i] <= '9';
          if (ok) {
            d.dd = static_cast<uint8_t>(two(0));
            d.mon = static_cast<uint8_t>(two(2));
            d.yy = static_cast<uint16_t>(two(4) + 2000);
          }
        }
        SetUTCDate(d);
        SetLat(ParseNMEALat(m.GetField(2), m.GetField(3)));
        SetLon(ParseNMEALon(m.GetField(4), m.GetField(5)));
        SetSpeed(m.GetFField(6));
        SetCourse(m.GetFField(7));
      }
      break;
    case TGPSMessageID::gmtUBX:
      if (m.GetField(0) == "00") {
        const std::string nav = m.GetField(7);
        if (nav != "NF" && nav != "DR" && nav != "TT" && !m.GetField(8).empty()) SetHAccuracy(m.GetFField(8));
      }
      break;
    case TGPSMessageID::gmtTXT:
      AddChange(gpsText, text, static_cast<int>(textLen));
      break;
    default:
      break;
  }
}

TGPSSatellite& TGPSDataCollector::findOrAddSat(int16_t num) {
  // Linear search. The returned reference points into FSats and is valid only until the next
  // push_back.
  for (auto& s : FSats)
    if (s.Num == num) return s;
  TGPSSatellite s;
  s.Num = num;
  s.SNR = -1;
  FSats.push_back(s);
  return FSats.back();
}

void TGPSDataCollector::sortSats() {
  // Stable, so entries with equal numbers keep the order in which they were added.
  std::stable_sort(FSats.begin(), FSats.end(),
                   [](const TGPSSatellite& a, const TGPSSatellite& b) { return a.Num < b.Num; });
}

std::vector<TGPSSatellite> TGPSDataCollector::GetSats(bool onlyInView) {
  sortSats();
  std::vector<TGPSSatellite> out;
  for (const auto& s : FSats)
    if (!onlyInView || s.InView) out.push_back(s);
  return out;
}

std::vector<uint8_t> TGPSDataCollector::GetUsedSats() {
  sortSats();
  std::vector<uint8_t> out;
  for (const auto& s : FSats)
    if (s.Used) out.push_back(static_cast<uint8_t>(s.Num & 0xFF));
  return out;
}

bool TGPSDataCollector::setDouble(double& field, double v, int id) {
  // A NaN field always takes the new value and publishes it, even when v is NaN too, since NaN
  // never compares equal.
  if (!std::isnan(field) && field == v) return false;
  field = v;
  addDouble(id, v);
  return true;
}

void TGPSDataCollector::addDouble(int id, double v) {
  uint8_t b[8];
  writeLE<double>(b, v);
  AddChange(id, b, 8);
}

void TGPSDataCollector::SetAltitude(double v) {
  // The sum is published when either part changes while the other is known: altitude 100 with
  // geoid 20 publishes 120.
  if (setDouble(FAltitude, v, gpsAltitude) && !std::isnan(FGeoid)) addDouble(gpsAltitudeGeoid, FAltitude + FGeoid);
}

void TGPSDataCollector::SetGeoid(double v) {
  if (setDouble(FGeoid, v, gpsGeoid) && !std::isnan(FAltitude)) addDouble(gpsAltitudeGeoid, FAltitude + FGeoid);
}

void TGPSDataCollector::SetFix(int v) {
  if (FFix == v) return;
  FFix = v;
  uint8_t b[4];
  writeLE<int32_t>(b, v);
  AddChange(gpsFix, b, 4);
}

void TGPSDataCollector::SetMode(char v) {
  if (FMode == v) return;
  FMode = v;
  AddChange(gpsMode, &v, 1);
}

void TGPSDataCollector::setCoord(TGPSCoord& field, const TGPSCoord& v, int id) {
  if (field.Coord() == v.Coord()) return;
  // Fields are copied one by one, so field.compact keeps its own value.
  field.dd = v.dd;
  field.mm = v.mm;
  field.ss = v.ss;
  field.ms = v.ms;
  field.dir = v.dir;
  field.reserved[0] = v.reserved[0];
  field.reserved[1] = v.reserved[1];
  uint8_t b[TGPSCoord::kSize];
  field.store(b);
  AddChange(id, b, TGPSCoord::kSize);
}

void TGPSDataCollector::publishDateTime(int id) {
  uint8_t b[TUTCDateTime::kSize];
  FUTCDateTime.store(b);
  AddChange(id, b, TUTCDateTime::kSize);
}

void TGPSDataCollector::SetUTCTime(const TUTCDateTime& v) {
  TUTCDateTime& t = FUTCDateTime;
  // Time and date share FUTCDateTime and are updated separately; each publishes the whole record
  // under its own id.
  if (t.hh == v.hh && t.min == v.min && t.ss == v.ss && t.sss == v.sss) return;
  t.hh = v.hh;
  t.min = v.min;
  t.ss = v.ss;
  t.sss = v.sss;
  publishDateTime(gpsUTCTime);
}

void TGPSDataCollector::SetUTCDate(const TUTCDateTime& v) {
  TUTCDateTime& t = FUTCDateTime;
  if (t.dd == v.dd && t.mon == v.mon && t.yy == v.yy) return;
  t.dd = v.dd;
  t.mon = v.mon;
  t.yy = v.yy;
  publishDateTime(gpsUTCDate);
}

void TGPSDataCollector::SetUTCDateTime(const TUTCDateTime& v) {
  if (FUTCDateTime.DateTime() == v.DateTime()) return;
  // compact is kept while everything else is replaced, and the change goes out under gpsUTCTime
  // only.
  const uint8_t compact = FUTCDateTime.compact;
  FUTCDateTime = v;
  FUTCDateTime.compact = compact;
  publishDateTime(gpsUTCTime);
}

}  // namespace zk
