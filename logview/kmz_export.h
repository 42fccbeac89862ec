#pragma once
// The drive test as a KMZ archive for a globe viewer: a KML document of
// events, campaign folders of signal placemarks and the driven path, packed
// with the program's icon pictures and a legend picture per signal.
//
// Everything here is plain data in and bytes out; the GPS View hands in what
// it shows and draws the pictures (IKmzPictures), so no widget is needed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/meters/visual_value.h"
#include "logview/drive/gps_data.h"
#include "logview/drive/gps_point_layer.h"
#include "logview/kml/kml_model.h"
#include "storage/files/zip_writer.h"

namespace zk::kmz {

using drive::TDriveContext;
using drive::TGPSPoint;
using drive::TGPSSignalType;

// What the GPS View shows, read by the export.
struct TKmzInput {
  std::vector<const TGPSPoint*> ValidPoints;  // the layer's valid points
  std::vector<const TGPSPoint*> DrawPoints;   // its draw list, in order
  std::vector<int32_t> UniquePIs;
  std::vector<int32_t> UniqueFreqs;  // kHz
  std::vector<std::vector<const TGPSPoint*>> Paths;
  DateTime MinTime = 0;
  // The range selector: indexes into ValidPoints, used when on.
  bool StartOn = false, EndOn = false;
  double SelStart = 0, SelEnd = 0;
  TGPSSignalType Signal = TGPSSignalType::gstRF;
  int32_t PIFilter = -1;    // one PI code, or -1 for all
  int32_t FreqFilter = -1;  // one frequency in kHz, or -1 for all
  bool EvGeneral = true, EvBandScan = true, EvPI = true, EvAF = true, PathLayer = true;
  // Settings: definitions, units, RDS mode and date-time format.
  const TDriveContext* Context = nullptr;
  // "Generated:" text of the document (KmzGeneratedText).
  std::string GeneratedText;
  // The program's name and version, closing the document description.
  std::string ProgramText;

  bool ValidData() const { return !ValidPoints.empty(); }
};

// The date and time of now for "Generated:", in the date-time format the
// program shows everywhere (the settings' own format, as in the dated folder).
std::string KmzGeneratedText(const TKmzInput& in, DateTime now);

// The points, campaigns, paths and earliest time of a validated layer; the
// page adds its range, signal, filters, check boxes and settings.
TKmzInput KmzInputOf(const drive::TGPSPointLayer& layer);

// The pictures the GPS View draws for the archive.
class IKmzPictures {
 public:
  virtual ~IKmzPictures() = default;
  // A PNG of a map definition's scale: 245 x 50, RGB, 8 bits, no alpha.
  virtual std::vector<uint8_t> LegendPng(const TVisualValueB& definition) = 0;
  // "PNG_LOGO0", "KMZ_DOT" or "KMZ_FLAG" as PNG.
  virtual std::vector<uint8_t> Picture(const std::string& resource) = 0;
};

// Progress of the two writing stages (the document, then the archive).
struct TKmzProgress {
  std::function<void(int total)> Begin;  // a stage starts: back to 0 of total
  std::function<void()> Step;
};

// The legend picture's name of each signal ("RF_l.png", ...).
const char* LegendName(TGPSSignalType st);

// The document tree. Time stamps are the points' true instants (UTC).
std::unique_ptr<kml::TKML> BuildKMLTree(const TKmzInput& in);
// The archive's entries in order: "doc.kml", "db.png", "dot.png",
// "flag.png", then the legend of every signal whose map definition exists.
std::vector<files::TZipEntry> BuildKMZEntries(const TKmzInput& in, IKmzPictures& pictures,
                                              const TKmzProgress& progress = {},
                                              std::string* kmlText = nullptr);
// The whole archive into sink; kmlText (when given) receives the document.
// Throws zk::FileError when packing fails.
void BuildKML(const TKmzInput& in, IKmzPictures& pictures, std::vector<uint8_t>& sink,
              const TKmzProgress& progress = {}, std::string* kmlText = nullptr);

// The description lines of placemarks, joined (each line ends in CR LF).
std::string SignalDescription(const TKmzInput& in, const TGPSPoint& P);
std::string EventDescription(const TKmzInput& in, const TGPSPoint& P);

}  // namespace zk::kmz
