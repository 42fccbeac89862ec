#pragma once
// Antenna profiles: each turns the receiver's RF level (dBuV at the antenna
// input) into field strength (dBuV/m) by adding the antenna factor of the
// receiving antenna at the tuned frequency. The manager keeps the profiles in
// the user's order; it is stored whole as one settings blob (the profile
// stream), and single profiles travel as CSV files.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

class ByteReader;
class ByteWriter;

// One point of a factor curve; also its stored form (8 bytes).
struct TFactorPoint {
  int32_t Freq = 0;    // kHz
  int32_t Factor = 0;  // thousandths of a dB
};

class TAntenna {
 public:
  explicit TAntenna(int32_t id);

  int32_t ID() const { return id_; }
  std::string Name;        // "Antenna Profile <ID>" when created
  bool isFlat = true;      // the factor is FlatFactor at every frequency
  double FlatFactor = 0.0;  // dB

  void Clear();
  int PointCount() const { return int(points_.size()); }
  // Null outside the list.
  TFactorPoint* GetFactorPoint(int index) const;
  // The point at exactly that frequency, else null.
  TFactorPoint* GetFactorPointF(int32_t freq) const;
  // Appends a point and keeps the list sorted by frequency.
  TFactorPoint* AddPoint(int32_t freq, int32_t factor);
  // Appends many points and sorts once: the same list as adding them one by
  // one, without sorting after each.
  void AddPoints(const std::vector<TFactorPoint>& points);
  void RemovePoint(const TFactorPoint* point);
  void SortPointsByFreq();
  // Copies ID, name, flags and points; a null source only clears the points.
  void Assign(const TAntenna* source);

  // The antenna factor in dB at freq (kHz): linear between neighbouring
  // points, extended linearly from the first two below the curve and from the
  // last two above it.
  double CalcRFStrength(int32_t freq) const;

  // One profile of the profile stream. Reading throws ByteReaderError when
  // the bytes end early or a length is impossible, before allocating.
  void SaveToStream(ByteWriter& w) const;
  void LoadFromStream(ByteReader& r);

 private:
  int32_t id_;
  std::vector<std::unique_ptr<TFactorPoint>> points_;
};

// What reading a profile stream found.
struct TAntennaLoadResult {
  int profilesRead = 0;
  bool complete = true;  // false: the stream ended early or was damaged
  std::string error;     // what and where, when not complete
};

class TAntennaManager {
 public:
  TAntennaManager() = default;
  TAntennaManager(const TAntennaManager&) = delete;
  TAntennaManager& operator=(const TAntennaManager&) = delete;

  int32_t AntennaEnum = 1;  // the ID that the next new profile receives

  void Clear();
  // A new profile with ID AntennaEnum (which then counts up), at the end.
  TAntenna* AddAntenna();
  void RemoveAntenna(TAntenna* antenna);
  // Swaps two profiles' places in the list.
  void Exchange(TAntenna* a, TAntenna* b);
  TAntenna* GetAntenna(int index) const;
  TAntenna* GetAntennaByID(int32_t id) const;
  int Count() const { return int(antennas_.size()); }
  // A deep copy; a null source only clears.
  void Assign(const TAntennaManager* source);

  // The profile stream: AntennaEnum, count, then every profile.
  std::vector<uint8_t> SaveToStream() const;
  // Replaces the profiles with those of the stream. Profiles read completely
  // are kept; reading stops at the first one that is not. AntennaEnum ends at
  // the stored value plus the profiles read, but never at or below an ID in
  // use, nor below 1 (ID 0 means "no profile" in the settings).
  TAntennaLoadResult LoadFromStream(std::span<const uint8_t> bytes);

 private:
  int32_t smallestFreeID() const;

  std::vector<std::unique_ptr<TAntenna>> antennas_;
};

// The message the import shows for a file it cannot read.
inline constexpr const char* kIncompatibleFileFormat = "Incompatible file format!";

// One profile as CSV: "R00:59:<separator code>", "FREQ,FACTOR", then one
// "MHz;dB" line per point, with the given decimal separator, lines ended by
// CR LF, UTF-8 without a byte-order mark.
std::string ExportAntennaCSV(const TAntenna& antenna, char decimalSeparator);

struct TAntennaImportResult {
  TAntenna* antenna = nullptr;  // the new profile, when the file was read
  std::string error;            // kIncompatibleFileFormat otherwise
  bool ok() const { return antenna != nullptr; }
};
// Adds the profile of a CSV file's content to the manager, named after the
// file (fileName + " [ID]"). Lines that are not two numbers are skipped. A
// file without a readable first line, or an empty one, adds nothing.
TAntennaImportResult ImportAntennaCSV(TAntennaManager& manager, std::string_view fileName,
                                      std::string_view content);

// The same for files on disk. Export reports a failure to write in error.
TAntennaImportResult ImportAntennaCSVFile(TAntennaManager& manager, const std::string& path);
struct TAntennaExportResult {
  bool ok = false;
  std::string error;
};
TAntennaExportResult ExportAntennaCSVFile(const TAntenna& antenna, const std::string& path, char decimalSeparator);

}  // namespace zk
