#pragma once
// The two settings records. The main window owns one of each and lends them
// by pointer, so views read and write the live fields (cfg->TUNER_LastFreq).
// In memory they are plain structs; their stored form is a packed little-endian
// blob of fixed size (402 and 263 bytes) that only encode/decode produce and
// read, driven by one offset table per record. There is no version field: the
// size alone identifies the layout.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/colors.h"
#include "core/datetime.h"
#include "core/enums.h"
#include "data/signal/peak_finder.h"
#include "dsp/dsp_types.h"

namespace zk {

class TPresetManager;
class TAntennaManager;
class TLayoutManager;

// A stored short string: a length byte, then up to 5 Windows-1252 characters.
using TShortString5 = uint8_t[6];
// The text of a short string as UTF-8 (a length above 5 reads as 5).
std::string ShortStringText(const TShortString5& s);
// Stores UTF-8 text as Windows-1252, cut to 5 characters.
void SetShortString(TShortString5& s, std::string_view utf8);

struct TConfigData {
  TShortString5 APP_Lang;
  bool APP_AutoStart;
  bool APP_MinimizeToTray;
  bool APP_StartMinimized;
  bool MAINT_DoBackup;
  bool MAINT_DoClean;
  int32_t MAINT_CleanDays;
  DateTime MAINT_LastClean;
  bool MAINT_ArchLogs;
  int32_t MAINT_ArchDays;
  int32_t DT_USEDEF;  // 1: the system's formats; otherwise DT_FMT
  TCustomDateTimeFormat DT_FMT;
  int32_t AU_DEV_IDX;
  int32_t AU_OUT_SR;
  int32_t AU_VOLUME;
  TRDSMode APP_RDSMode;
  TMPXUnit APP_MPXUnits;
  TMPXUnit APP_PILOTUnits;
  TMPXUnit APP_RDSUnits;
  TTunerSource TUNER_Source;
  int32_t TUNER_Space;  // kHz: 50, 100, 200, or -200 for the odd 200 kHz raster
  TDeemphasis TUNER_Deemphasis;
  TIFBandwidth TUNER_IFBandwidth;
  int32_t TUNER_LastFreq;  // 10 kHz units
  double ANT_Factor;
  double ANT_Attenuator;
  int32_t CSV_Delimiter;  // character code
  int32_t GPS_SpeedUnits;  // 0 knots, 1 km/h, 2 mph
  TGeoCoordNotation GPS_Coordinates;
  uint32_t LOG_RDSRAW;  // bit 1 raw RDS groups, bit 2 watermark detections
  uint32_t LOG_RDSEXT;
  int32_t LOG_RDSEXTTIME;  // minutes
  uint32_t LOG_RDSCHANGE;
  uint32_t LOG_RDSCHANGE1;
  double SCH_LowLevelThreshold;  // dBuV
  int32_t SCH_BufferingTime;     // s
  int32_t SCH_BS_START;          // kHz
  int32_t SCH_BS_END;
  int32_t SCH_BS_STEP;
  int32_t SCH_BS_FAST;
  bool APP_DenyPowerEvents;
  TPresetManager* PresetManager;  // live object, not stored
  int32_t ActivePresetRegionID;
  bool UsePSForPreset;
  TAntennaManager* AntennaManager;  // live object, not stored
  int32_t RFStrengthMode;
  double ExternalAttenuator;  // dB
  double CableLoss;           // dB
  int32_t CurrentAntennaProfileID;
  void* VisualValues;      // live list of meter definitions, not stored
  void* MiscVisualValues;  // live list of further meter definitions, not stored
  int32_t TUNER_FREQ_MIN;  // kHz
  int32_t TUNER_FREQ_MAX;
  bool TUNER_ForcedMono;
  int32_t TUNER_SEEK_RSSI;
  int32_t TUNER_SEEK_SNR;
  bool TUNER_SEEK_WRAP;
  int32_t TUNER_LOUDNESS_PERIOD;  // s
  TLoudnessUnits APP_LOUDNESS_UNITS;
  double TUNER_MPX_INPUT_FEF;  // dBu
  TColor GRAPH_Background;
  TColor GRAPH_AxisColor;
  TColor GRAPH_GridColor;
  TColor GRAPH_ToolsColor;
  TColor GRAPH_SeriesColorA;
  TColor GRAPH_SeriesColorB;
  int32_t GRAPH_SeriesLineWidth;
  int32_t GRAPH_ToolsLineWidth;
  TColor BLN_InactiveBorderColor;
  TColor BLN_ActiveBorderColor;
  TColor BLN_InactiveTextColor;
  TColor BLN_ActiveTextColor;
  TColor BLN_InactiveBGColor;
  TColor BLN_ActiveBGColor;
  TColor DISPLAY_Background;
  TColor DISPLAY_Foreground;
  TColor DISPLAY_Alert;
  bool BS_OnStartup;
  int32_t BS_OnStartupStep;
  bool BS_AutoOpenInfo;
  TLayoutManager* LayoutManager;  // live object, not stored
  int32_t ActiveLayoutID;
  bool GPS_ZOOM_AUTO;
  int32_t GPS_ZOOM_AUTO_MODE;
  bool GPS_REFINE;
  double GPS_REFINE_DIST;
  int32_t GPS_REFINE_TIME;
  bool GPS_MAP_LAYER;
  bool GPS_MAP_LAYER_GRAY;
  bool GPS_MAP_CENTER;
  int32_t GPS_MAP_SUBTYPE;

  static constexpr size_t kSize = 402;
};

struct TVisualConfigData {
  uint32_t BS_Sections;
  int32_t BS_START;
  int32_t BS_END;
  int32_t BS_STEP;
  int32_t BS_SWEEPS;
  int32_t BS_Observation;
  TPeakFindMode BS_PeakMode;
  bool BS_ShowRaw;
  double BS_MinPeakHeight;
  double BS_InfoHeight;
  bool BS_BLN_PI;
  bool BS_BLN_PS;
  bool BS_BLN_LEVEL;
  bool BS_MKR_Visible;
  TColor BS_MKR_Color;
  bool BS_REF_Visible;
  TColor BS_REF_Color;
  bool BS_ZOOM_AutoFit;
  int32_t BS_ZOOM_Mode;
  bool BS_Mini_Baloons;
  bool BS_Mini_SitDown;
  uint32_t BSCM_Sections;
  bool BSCM_MKR_Visible;
  TColor BSCM_MKR_Color;
  bool BSCM_REF_Visible;
  TColor BSCM_REF_Color;
  bool BSCM_ZOOM_AutoFit;
  int32_t BSCM_ZOOM_Mode;
  bool BSCM_BLN_PI;
  bool BSCM_BLN_PS;
  bool BSCM_BLN_LEVEL;
  int32_t BSCM_BAND_KIND;
  bool BSCM_BAND_ISFILL;
  double BSCM_BAND_FILL;
  bool SV_Scale;
  bool SV_Grid;
  uint32_t FFT_Sections;
  int32_t FFT_Source;
  int32_t FFT_Window;
  int32_t FFT_Average;
  bool FFT_MKR1_Visible;
  bool FFT_MKR2_Visible;
  double FFT_MKR_ManualStep;
  bool FFT_ZOOM_AutoFit;
  int32_t FFT_ZOOM_Mode;
  uint32_t SQ_Sections;
  int32_t SQ_MODE;
  bool SQ_HULL;
  bool SQ_ZOOM_AutoFit;
  int32_t SQ_ZOOM_Mode;
  uint32_t GR_Sections;
  bool GR_ZOOM_AutoFit;
  int32_t GR_ZOOM_Mode;
  int32_t GR_X_SPAN;
  uint32_t MPXP_Sections;
  bool MPXP_ZOOM_AutoFit;
  int32_t MPXP_ZOOM_Mode;
  int32_t MPXP_X_SPAN;
  bool MPXP_MKR_Visible;
  bool MPXP_MKR_Balloons;
  bool MPXP_MKR_Snap;
  uint32_t MPX_Sections;
  int32_t MPX_Represent;
  bool MPX_MKR_Visible;
  bool MPX_MKR_Balloons;
  bool MPX_MKR_Snap;
  bool MPX_INFO_Thresholds;
  int32_t MPX_SCALE_VERT;
  bool MPX_ZOOM_AutoFit;
  int32_t MPX_ZOOM_Mode;
  int32_t MPX_Mini_Represent;
  uint32_t OSC_Sections;
  int32_t OSC_Source;
  int32_t OSC_TRIG_State;
  int32_t OSC_TRIG_Chan;
  uint32_t OSC_Channels;
  bool OSC_MKR1_Visible;
  int32_t OSC_MKR1_Chan_Snap;
  bool OSC_MKR2_Visible;
  int32_t OSC_MKR2_Chan_Snap;
  double OSC_MKR_ManStep;
  bool OSC_ZOOM_AutoFit;
  int32_t OSC_ZOOM_Mode;
  int32_t LOUD_Range;
  bool BS_RAW_BAND_ISFILL;
  double BS_RAW_BAND_FILL;
  bool BS_SMOOTH_BAND_ISFILL;
  double BS_SMOOTH_BAND_FILL;

  static constexpr size_t kSize = 263;
};

// The built-in defaults. Their object references are null and their
// MAINT_LastClean is 0; the loader puts the current time there.
extern const TConfigData kDefaultConfigData;
extern const TVisualConfigData kDefaultVisualConfigData;

// The stored forms. Encoding writes normalised bytes: booleans 0 or 1, an
// enumeration out of range as its default, a short string's length at most 5,
// object references and reserved bytes as zero.
std::vector<uint8_t> EncodeConfigData(const TConfigData& c);
std::vector<uint8_t> EncodeVisualConfigData(const TVisualConfigData& v);

// Decoding never yields an undefined value: an enumeration byte out of range
// reads as that field's default, a non-zero boolean as true, a short-string
// length above 5 as 5; object references read as null (the owner fills in its
// live objects) and reserved bytes are ignored. Everything else is used as
// stored. Returns false, leaving out untouched, when the size is not exact.
bool DecodeConfigData(std::span<const uint8_t> blob, TConfigData& out);
bool DecodeVisualConfigData(std::span<const uint8_t> blob, TVisualConfigData& out);

// One stored field: its offset, width and name. The layouts list every field in
// offset order; the gaps between them are the reserved bytes.
struct TStoredField {
  size_t offset;
  size_t width;
  const char* name;
};
std::vector<TStoredField> ConfigDataLayout();
std::vector<TStoredField> VisualConfigDataLayout();

}  // namespace zk
