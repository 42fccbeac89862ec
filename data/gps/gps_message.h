#pragma once
// One NMEA sentence split into fields, and the coordinate and time helpers
// that views, exports and the map share.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/enums.h"
#include "data/gps/gps_records.h"

namespace zk {

enum class TGPSMessageID { gmtUndefined, gmtZDA, gmtGGA, gmtGLL, gmtGSA, gmtGSV, gmtRMC, gmtVTG, gmtUBX, gmtTXT };

class TGPSMessage {
 public:
  // Splits at every "," (no quoting; empty fields kept). The first field is
  // the address ("GPGGA"): its last three characters are the message id, the
  // rest the talker.
  void Load(const uint8_t* data, size_t size);
  void Load(std::string_view text) { Load(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }
  // Empties the address and the fields; id and talker keep their values.
  void Clear();

  TGPSMessageID ID() const;
  const std::string& MsgID() const { return FMessageID; }
  const std::string& Talker() const { return FTalker; }
  const std::string& Address() const { return FAddress; }
  int Count() const { return static_cast<int>(FSentence.size()); }
  // The fields joined again with "," by the delimited-text rule (a field with
  // a space, a comma, a quote or a control character is quoted).
  std::string Sentence() const;
  // XOR of address + "," + Sentence() as two lower-case hex digits.
  std::string CheckSum() const;

  // Field index counts from 0 after the address; absent fields are empty.
  std::string GetField(int index) const;
  // 0 when absent or not a number.
  int64_t GetIField(int index) const;
  double GetFField(int index) const;

 private:
  std::string FAddress;
  std::string FTalker;
  std::string FMessageID;
  std::vector<std::string> FSentence;
};

// "4807.038","N" -> 48 deg 7 min 2 s 2800. Too short a text leaves bytes 1-8 zero.
TGPSCoord ParseNMEALat(std::string_view text, std::string_view hemisphere);
TGPSCoord ParseNMEALon(std::string_view text, std::string_view hemisphere);
// Only "hhmmss.ss" (exactly 9 characters) fills the time; bytes 1-8 zero otherwise.
TUTCDateTime ParseNMEATime(std::string_view text);
// Signed decimal degrees (south and west negative).
double GPSCoordToDeg(const TGPSCoord& c);
// Arguments: 0 dd, 1 mm, 2 ss, 3 hemisphere letter, 4 unsigned decimal degrees without the 1/10000 s.
std::string FormatGPSCoord(const TGPSCoord& c, std::string_view format);
std::string GPSCoordFormat(TGeoCoordNotation notation);
// Arguments: 0 day, 1 month, 2 year, 3 month abbreviation, 4 hour, 5 minute,
// 6 second, 7 milliseconds. A non-zero offset (minutes) moves date, hour and
// minute; seconds stay as received. "?? ??? ????" without a date.
std::string FormatUTCDateTime(const TUTCDateTime& t, std::string_view format, int offsetMinutes = 0);

}  // namespace zk
