#pragma once
// The RDS group decoder: every group updates the reception statistics and,
// when no block is missing, is decoded by type into field changes with fixed
// ids (see rds_change_ids.h) and fixed payloads. A version-B group whose only
// missing block is A is decoded too: its block C' repeats the PI. GUI thread only.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/enums.h"
#include "data/changes/data_collector.h"
#include "data/rds/rds_af.h"
#include "data/rds/rds_analyze.h"
#include "data/rds/rds_change_ids.h"
#include "data/rds/rds_group_input.h"
#include "data/rds/rds_oda.h"
#include "data/rds/rds_text.h"

namespace zk::rds {

using zk::TRDSMode;

// Input kinds of AddData.
constexpr int kRDSInputGroup = 0;  // one 12-byte group (RDSGroupInput::Bytes)
constexpr int kRDSInputBlock = 1;  // one block record (see AddBlock)

struct TBlockSynchro {
  int BlockBufCount = 0;
  std::array<uint16_t, 5> Blocks{};
  std::array<uint8_t, 5> BlockIDs{};
  std::array<uint8_t, 5> BlockError{};
  bool Valid = false;
};

struct TRDSDate {
  uint32_t MJD = 0;
  int Day = 0, Month = 0, Year = 0, WeekDay = 0, WeekNumber = 0, WeekNumberYear = 0;
};
struct TRDSTime {
  uint32_t HMS = 0;
  int Hour = 0, Minute = 0, Offset = 0, Sign = 0;
};

// Groups the decoder set aside although their checkwords passed: the error
// counts beside the block error levels of the analysis record. Kept apart
// from that record because its published layout is fixed.
struct TRDSDecodeCounts {
  uint32_t ClockTimesRejected = 0;  // 4A with an impossible date, time or offset
  uint32_t PIRepeatsIgnored = 0;    // version B: C' differed from a good block A
  uint32_t PIFromRepeat = 0;        // version B: block A missing, PI taken from C'
};

class TRDSDataCollector : public TCustomDataCollector {
 public:
  explicit TRDSDataCollector(Clock& clock = systemClock(), DateTimeSource now = {});

  // Kind 0: one group (12 bytes); kind 1: one block record. Others are ignored.
  // dt is the input's time; it feeds the interval statistics only.
  void AddData(const void* data, int dataSize, double dt, int dataType) override;
  void AddGroup(const RDSGroupInput& g, double dt);
  // Block record: word at 0 the block, byte 2 its index (0 = A ... 3 = D),
  // byte 3 its error byte, byte 6 the index the previous block must have.
  void AddBlock(const void* data, int dataSize, double dt);
  void Clear() override;
  void ClearAnalysis() {
    RDSAD = TRDSAnalyzeData{};
    FCounts = TRDSDecodeCounts{};
  }

  // The statistics of one group applied to a caller's record; publishes and
  // decodes nothing.
  static void AnalyzeData(TRDSAnalyzeData& r, const void* data, int dataSize, double dt);

  // Field values; -1 while not received. A text never received is empty.
  int PI() const { return FPI; }
  int TP() const { return FTP; }
  int PTY() const { return FPTY; }
  int TA() const { return FTA; }
  int MS() const { return FMS; }
  int DI(int bit) const { return bit >= 0 && bit < 4 ? FDI[bit] : -1; }
  uint8_t CCT() const { return FCCT; }
  std::string PS() const { return ReceivedText(FPS.Text); }
  const TAFList& AF() const { return AFL; }
  TAFMethod AFMethod() const { return FMethod; }
  int PIN() const { return FPIN; }
  int RPC() const { return FRPC; }
  int SLC() const { return FSLC; }
  int RTAB() const { return FRTAB; }
  std::string RTA() const { return ReceivedText(FRTA.Text); }
  std::string RTB() const { return ReceivedText(FRTB.Text); }
  // PS and RadioTexts once the station's text has been received whole, by
  // the rule that publishes them under their completion ids; empty while
  // only a part of the text now on air is known.
  std::string WholePS() const { return WholeText(FPS); }
  std::string WholeRTA() const { return WholeText(FRTA); }
  std::string WholeRTB() const { return WholeText(FRTB); }
  // PS and RadioTexts as the station's own characters (RDSCodes).
  std::string PSCodes() const { return RDSCodes(FPS.Text); }
  std::string RTACodes() const { return RDSCodes(FRTA.Text); }
  std::string RTBCodes() const { return RDSCodes(FRTB.Text); }
  uint32_t MJD() const { return FMJD; }
  uint32_t HMS() const { return FHMS; }
  std::string PTYN() const { return ReceivedText(FPTYN); }
  int PTYNAB() const { return FPTYNAB; }
  std::string PS_EON() const { return ReceivedText(FPS_EON); }
  int PI_EON() const { return FPI_EON; }
  int PTY_EON() const { return FPTY_EON; }
  int TP_EON() const { return FTP_EON; }
  int TA_EON() const { return FTA_EON; }
  int PIN_EON() const { return FPIN_EON; }
  int LA_EON() const { return FLA_EON; }
  const TAFList& AF_EON() const { return AFL_EON; }
  std::string PS_TMC() const { return ReceivedText(FPS_TMC); }
  const TAFList& AF_TMC() const { return AFL_TMC; }
  const TTMCShortMessage& TMCSystemInfo() const { return FTMCSM; }
  int TA_15() const { return FTA_15; }
  int MS_15() const { return FMS_15; }
  std::string PS_15() const { return ReceivedText(FPS_15); }
  int PI_15() const { return FPI_15; }
  int TP_15() const { return FTP_15; }
  int PTY_15() const { return FPTY_15; }
  TRDSMode RDSMode() const { return FRDSMode; }
  const TRDSAnalyzeData& Analysis() const { return RDSAD; }
  const TRDSDecodeCounts& DecodeCounts() const { return FCounts; }
  const TRTPlus& RTPlus() const { return RTP; }
  const T3ASignaling& ODA() const { return F3AS; }
  const TBlockSynchro& BlockSynchro() const { return FBS; }

  // Writing a value publishes its change when it differs.
  void SetPI(int v) { setInt(FPI, v, rcPI); }
  void SetTP(int v) { setInt(FTP, v, rcTP); }
  void SetPTY(int v) { setInt(FPTY, v, rcPTY); }
  void SetTA(int v) { setInt(FTA, v, rcTA); }
  void SetMS(int v) { setInt(FMS, v, rcMS); }
  void SetDI(int bit, int v) { setDI(FDI, bit, v, rcDI); }
  void SetPIN(int v) { setInt(FPIN, v, rcPIN); }
  void SetRPC(int v) { setInt(FRPC, v, rcRPC); }
  void SetSLC(int v);
  void SetRTAB(int v);
  void SetMJD(uint32_t v);
  void SetHMS(uint32_t v);
  void SetPTYNAB(int v) { setInt(FPTYNAB, v, rcPTYNAB); }
  void SetPI_EON(int v);
  void SetPTY_EON(int v) { setInt(FPTY_EON, v, rcPTY_EON); }
  void SetTP_EON(int v) { setInt(FTP_EON, v, rcTP_EON); }
  void SetTA_EON(int v) { setInt(FTA_EON, v, rcTA_EON); }
  void SetPIN_EON(int v) { setInt(FPIN_EON, v, rcPIN_EON); }
  void SetLA_EON(int v) { setInt(FLA_EON, v, rcLA_EON); }
  void SetTA_15(int v) { setInt(FTA_15, v, rcTA_15); }
  void SetMS_15(int v) { setInt(FMS_15, v, rcMS_15); }
  void SetDI_15(int bit, int v) { setDI(FDI_15, bit, v, rcDI_15); }
  void SetPI_15(int v) { setInt(FPI_15, v, rcPI_15); }
  void SetTP_15(int v) { setInt(FTP_15, v, rcTP_15); }
  void SetPTY_15(int v) { setInt(FPTY_15, v, rcPTY_15); }
  // A new mode re-publishes the PI and PTY fields that are known, so that
  // views redraw them in the other notation.
  void SetRDSMode(TRDSMode m);

  // Writes one character through the completion rule of the text records,
  // under the current code table, publishing under completionID.
  void AddChar(TRDSString& r, uint8_t c, uint8_t p, int completionID);

  // Conversions the views use on payloads.
  static std::string PI2Str(TRDSMode mode, int64_t pi);
  static int PIN2DHM(int pin, int& day, int& hour, int& minute);
  static int DI2Bit(std::span<const uint8_t> payload, int bit);
  static std::string DI2Num(const std::array<int, 4>& di);
  static std::string DI2Num(std::span<const uint8_t> payload);
  static std::string DI2Str(const std::array<int, 4>& di, int bit, const std::string& unset);
  static std::string DI2Str(std::span<const uint8_t> payload, int bit, const std::string& unset);
  static int DC2RPC(int v) { return v == -1 ? 0 : v & 0x1F; }
  static int DC2SLC(int v) { return v == -1 ? 0 : v & 0xFFF; }
  static int SLCVariant(int v) { return (v >> 12) & 7; }
  static int SLCPaging(int v) { return (v >> 8) & 0xF; }
  static int SLCLA(int v) { return (v >> 15) & 1; }
  static TRDSDate RDSDate(uint32_t mjd);
  static TRDSTime RDSTime(uint32_t hms);
  // True when a 4A clock time is a real moment: a calendar date inside the
  // range the day-number conversion is exact for (1 March 1900 to
  // 28 February 2100), hour 0-23, minute 0-59, local offset within 15.5 h.
  static bool ValidClockTime(uint32_t mjd, uint32_t hms);
  static std::string Idx2Str(const std::vector<std::string>& items, int index);

 private:
  void setInt(int& field, int v, int id);
  void setDI(std::array<int, 4>& di, int bit, int v, int id);
  void publishInt(int id, int v);
  void publishBlocks(int id, const TBlockData& b);
  void publishText(int id, const TRDSString& r);
  void publishAFList(int id, const TAFList& l);
  void publishRTPlusTags(int id1, int id2);
  void resetEON();

  void DecodeGroup(const TBlockData& b, bool blockAMissing);
  void decodeGroup0(const TBlockData& b, bool versionB);
  void decodeAF(TAFCollector& afc, TAFList& afl, TAFMethod& method, TAFList& published, uint16_t pair,
                int methodID, int listID, bool emptyOnce);
  void decodeGroup1(const TBlockData& b, bool versionB);
  void decodeGroup2(const TBlockData& b);
  void writeRadioText(const TBlockData& b, bool cCorrected, bool dCorrected);
  void decodeGroup3A(const TBlockData& b);
  void decodeGroup4A(const TBlockData& b);
  void decodeGroup8A(const TBlockData& b);
  void decodeGroup10A(const TBlockData& b);
  void decodeGroup14A(const TBlockData& b);
  void decodeGroup14B(const TBlockData& b);
  void decodeGroup15(const TBlockData& b, bool versionB);
  void takeFlagsFromB(uint16_t b);

  TRDSAnalyzeData RDSAD;
  TRDSDecodeCounts FCounts;
  T3ASignaling F3AS;
  TRTPlus RTP;
  int FTA = -1, FPTY = -1, FTP = -1, FPI = -1, FMS = -1;
  std::array<int, 4> FDI{-1, -1, -1, -1};
  uint8_t FCCT = 255;
  TTextAssembly FPS{};
  TAFCollector AFC;
  TAFList AFL;
  TAFMethod FMethod = TAFMethod::afmUnknown;
  TAFList FAFS;
  int FSLC = -1, FRPC = -1, FPIN = -1, FRTAB = -1;
  TRadioTextAssembly FRTA{}, FRTB{}, FRTPlus{};
  // A RadioText group whose block B, corrected, showed the other A/B flag:
  // held until the next RadioText group tells whether the flag switched.
  struct THeldRadioText {
    bool Held = false;
    TBlockData Blocks{};
    bool CCorrected = false, DCorrected = false;
  } FHeldRT;
  TTMCShortMessage FTMCSM{};
  uint32_t FMJD = 0, FHMS = 0;
  TRDSString FPS_TMC{};
  TAFCollector AFC_TMC;
  TAFList AFL_TMC;
  TAFMethod FMethod_TMC = TAFMethod::afmUnknown;
  TAFList FAFS_TMC;
  TRDSString FPTYN{};
  int FPTYNAB = -1;
  TRDSString FPS_EON{};
  int FPI_EON = -1, FPTY_EON = -1, FTP_EON = -1, FTA_EON = -1, FPIN_EON = -1, FLA_EON = -1;
  TAFCollector AFC_EON;
  TAFList AFL_EON;
  TAFMethod FMethod_EON = TAFMethod::afmUnknown;
  TAFList FAFS_EON;
  int FTA_15 = -1, FMS_15 = -1;
  std::array<int, 4> FDI_15{-1, -1, -1, -1};
  TRDSString FPS_15{};
  int FPTY_15 = -1, FTP_15 = -1, FPI_15 = -1;
  TRDSMode FRDSMode = TRDSMode::modeUndefined;
  TBlockSynchro FBS;
};

}  // namespace zk::rds
