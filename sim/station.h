#pragma once
// What one simulated FM station broadcasts. The device model's station table
// and the signal synthesis share this record, so a tuned station's RSQ, scan
// level, receiver-decoded RDS groups and sample stream all tell the same story.
//
//   frequencyKHz   carrier frequency (87500..108000), used by the device model
//   levelDbuV      antenna level at the receiver, used by the device model
//   pi             programme identification (block 1 of every group)
//   ps             programme service name, 8 characters (padded with spaces)
//   rt             radiotext, up to 64 characters; empty = no 2A groups
//   rtAB           initial radiotext A/B flag; toggled whenever rt changes
//   pty, tp, ta    programme type (0..31), traffic programme / announcement
//   ms             music (true) or speech (false)
//   di             decoder identification d3..d0; d0 (stereo) follows `stereo`
//   afKHz          alternative frequencies in kHz (87600..107900, 100 kHz
//                  raster, at most 25), sent as AF method A in group 0A
//   stereo         true: pilot and L-R subcarrier present; false: mono MPX
//   ecc, language  extended country code and language code (group 1A);
//                  -1 = not sent
//   pinDay/Hour/Minute  programme item number (group 1A), day 0 = not used
//   clock          clock-time groups (4A) at every minute edge, with the UTC
//                  start of the broadcast and the local offset in half hours
//   rtPlus         RadioText Plus item (groups 3A + 11A) tagging parts of rt;
//                  with a list of items the radiotext and its tags change
//                  to the next item every itemSeconds of signal time
//   site           transmitter site; with one the level at the receiver
//                  follows the simulated drive (levelDbuV holds where the
//                  drive starts)
//   tmc            traffic message channel (groups 3A + 8A) with one message
//
// Texts are given in the RDS character set; its printable ASCII range is the
// same as ASCII.
#include <cstdint>
#include <string>
#include <optional>
#include <vector>

#include "sim/geo.h"

namespace zk::sim {

struct RdsClock {
  bool enabled = false;
  int64_t startUtcSeconds = 0;  // seconds since 1970-01-01 00:00 UTC at signal time 0
  int startMs = 0;              // and milliseconds past it (0..999)
  // True: the receiving device replaces the start with its own UTC at every
  // tune, so the station tells the device's time.
  bool followsDevice = false;
  int localOffsetHalfHours = 0; // -24..24
};

struct RtPlusTag {
  uint8_t contentType = 0;  // 0..63 (1 = item.title, 4 = item.artist, ...)
  uint8_t start = 0;        // position of the first character in rt (0..63)
  uint8_t lengthMarker = 0; // tag has lengthMarker + 1 characters
};

// One programme item: the radiotext sent while it runs and its two tags.
struct RtPlusProgrammeItem {
  std::string rt;
  RtPlusTag tag1;
  RtPlusTag tag2;
};

struct RtPlusItem {
  bool enabled = false;
  bool itemToggle = false;
  bool itemRunning = true;
  RtPlusTag tag1;
  RtPlusTag tag2;          // tag 2 length marker has 5 bits (0..31)
  // Items sent in turn, each for itemSeconds; empty: rt and the tags above
  // stay. A new item flips the item toggle and the radiotext A/B flag.
  std::vector<RtPlusProgrammeItem> items;
  int itemSeconds = 20;
};

struct TmcService {
  bool enabled = false;
  // System information (3A message, variants 0 and 1).
  uint8_t locationTableNumber = 1; // 6 bits
  bool afIndicator = false;
  bool mode = false;
  bool international = false, national = true, regional = false, urban = false;
  uint8_t gap = 0;                 // 2 bits
  uint8_t serviceId = 1;           // 6 bits
  // One single-group user message (8A).
  uint8_t durationPersistence = 0; // 3 bits
  bool diversion = false;
  bool direction = false;
  uint8_t extent = 1;              // 3 bits
  uint16_t event = 101;            // 11 bits
  uint16_t location = 12345;       // 16 bits
};

struct StationParams {
  uint32_t frequencyKHz = 98500;
  double levelDbuV = 60.0;
  uint16_t pi = 0xD3C2;
  std::string ps = "ZK TEST ";
  std::string rt;
  bool rtAB = false;
  uint8_t pty = 10;
  bool tp = true;
  bool ta = false;
  bool ms = true;
  uint8_t di = 0x1;
  std::vector<uint32_t> afKHz;
  bool stereo = true;
  int ecc = -1;
  int language = -1;
  uint8_t pinDay = 0, pinHour = 0, pinMinute = 0;
  RdsClock clock;
  RtPlusItem rtPlus;
  TmcService tmc;
  std::optional<GeoPoint> site;
};

}  // namespace zk::sim
