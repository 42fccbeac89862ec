#pragma once
// Turns the receiver's raw GPS bytes into the GPS state (position, altitude,
// time and date, fix, dilution of precision, speed, course, accuracy,
// satellites) and publishes every item that changed.
#include <cstdint>
#include <string>
#include <vector>

#include "data/changes/data_collector.h"
#include "data/gps/gps_automaton.h"
#include "data/gps/gps_message.h"
#include "data/gps/gps_records.h"

namespace zk {

// Change ids of the GPS collector.
enum GPSChangeID : int {
  gpsSentenceProprietary = 8193,  // sentence text, address beginning with "_"
  gpsSentence = 8194,             // sentence text, every other sentence
  gpsAltitude = 8195,
  gpsAltitudeGeoid = 8196,  // altitude + geoid separation
  gpsCourse = 8197,
  gpsFix = 8198,
  gpsGeoid = 8199,
  gpsHAccuracy = 8200,
  gpsHDOP = 8201,
  gpsLat = 8202,
  gpsLon = 8203,
  gpsMode = 8204,
  gpsPDOP = 8205,
  gpsSpeed = 8206,
  gpsUTCDate = 8207,
  gpsUTCTime = 8208,
  gpsVDOP = 8209,
  gpsUsedSats = 8210,
  gpsSatsInView = 8211,
  gpsText = 8212,
  gpsUBXMonVer = 8393,
  gpsUBXMonHW = 8394,
  gpsUBXCfgDat = 8395,
};

class TGPSDataCollector : public TCustomDataCollector {
 public:
  explicit TGPSDataCollector(Clock& clock = systemClock(), DateTimeSource now = {});
  ~TGPSDataCollector() override;

  // Unknown values: NaN, coordinates and date-time zero, fix -1, mode "X",
  // no satellites. The automaton and the last-sentence texts survive.
  void Clear() override;
  // Feeds GPS bytes; every completed sentence or frame is handled at once.
  void AddData(const void* data, int dataSize, double dt, int dataType) override;

  // Satellites sorted by number (all, or only those in view).
  std::vector<TGPSSatellite> GetSats(bool onlyInView);
  // Low bytes of the numbers of the used satellites, ascending.
  std::vector<uint8_t> GetUsedSats();

  const TUTCDateTime& UTCDateTime() const { return FUTCDateTime; }
  const TGPSCoord& Lat() const { return FLat; }
  const TGPSCoord& Lon() const { return FLon; }
  double Altitude() const { return FAltitude; }
  double Geoid() const { return FGeoid; }
  int Fix() const { return FFix; }
  char Mode() const { return FMode; }
  double PDOP() const { return FPDOP; }
  double HDOP() const { return FHDOP; }
  double VDOP() const { return FVDOP; }
  double Speed() const { return FSpeed; }
  double Course() const { return FCourse; }
  double HAccuracy() const { return FHAccuracy; }

  // Setters publish when the value changes (the handler's only way to change state).
  void SetAltitude(double v);
  void SetGeoid(double v);
  void SetCourse(double v) { setDouble(FCourse, v, gpsCourse); }
  void SetHAccuracy(double v) { setDouble(FHAccuracy, v, gpsHAccuracy); }
  void SetHDOP(double v) { setDouble(FHDOP, v, gpsHDOP); }
  void SetPDOP(double v) { setDouble(FPDOP, v, gpsPDOP); }
  void SetVDOP(double v) { setDouble(FVDOP, v, gpsVDOP); }
  void SetSpeed(double v) { setDouble(FSpeed, v, gpsSpeed); }
  void SetFix(int v);
  void SetMode(char v);
  void SetLat(const TGPSCoord& v) { setCoord(FLat, v, gpsLat); }
  void SetLon(const TGPSCoord& v) { setCoord(FLon, v, gpsLon); }
  void SetUTCTime(const TUTCDateTime& v);
  void SetUTCDate(const TUTCDateTime& v);
  void SetUTCDateTime(const TUTCDateTime& v);

  TpaGPS& Automaton() { return FPAGPS; }

 private:
  void OnGPSPacket(TCustomAutomata& automaton);
  void handleSentence(const uint8_t* text, size_t textLen);
  TGPSSatellite& findOrAddSat(int16_t num);
  void sortSats();
  // Stores v and publishes it under id unless it equals the stored value;
  // true when it published.
  bool setDouble(double& field, double v, int id);
  void addDouble(int id, double v);
  void setCoord(TGPSCoord& field, const TGPSCoord& v, int id);
  void publishDateTime(int id);

  TpaGPS FPAGPS;
  TGPSMessage FMessage;
  std::vector<TGPSSatellite> FSats;
  std::string FLastMessageID;
  std::string FLastMessageTalker;
  double FPDOP = 0, FAltitude = 0, FVDOP = 0;
  char FMode = 0;
  TUTCDateTime FUTCDateTime;
  double FCourse = 0, FHDOP = 0;
  TGPSCoord FLon, FLat;
  double FGeoid = 0, FHAccuracy = 0, FSpeed = 0;
  int FFix = 0;
};

}  // namespace zk
