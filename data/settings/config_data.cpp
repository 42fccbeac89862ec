/*
 * Converts the two settings records to and from their fixed-size stored blobs, and builds their
 * defaults at compile time. One offset table per record, visitConfig and visitVisual, lists each
 * stored field with its byte offset, its default and its name. The same table is walked by Writer
 * to encode, by Reader to decode and by LayoutCollector to describe the layout, so every offset is
 * written in one place. Encoding fills a zeroed buffer of the record's exact size. Decoding starts
 * from a copy of the defaults and rejects any blob whose size differs.
 */
#include "data/settings/config_data.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "core/cp1252.h"
#include "core/endian.h"

namespace zk {

std::string ShortStringText(const TShortString5& s) {
  // A damaged length byte is clamped rather than trusted: a stored length of 9 still reads only
  // the 5 bytes after it.
  const size_t n = std::min<size_t>(s[0], 5);
  return Windows1252ToUtf8(std::string_view(reinterpret_cast<const char*>(s + 1), n));
}

// The cut is by bytes after conversion, and in Windows-1252 each character is one byte, so
// "english" is stored as length 5 followed by "engli".
void SetShortString(TShortString5& s, std::string_view utf8) {
  std::string bytes = Utf8ToWindows1252(utf8);
  if (bytes.size() > 5) bytes.resize(5);
  // Zeroing all six bytes first keeps the bytes past the new length from holding leftover text.
  std::memset(s, 0, sizeof(TShortString5));
  s[0] = static_cast<uint8_t>(bytes.size());
  std::memcpy(s + 1, bytes.data(), bytes.size());
}

namespace {

// The defaults are built at compile time, so code that runs before main may
// read them.
constexpr TCustomDateTimeFormat defaultDateTimeFormat() {
  TCustomDateTimeFormat f{};
  f.TH = 2, f.TM = 2, f.TS = 2, f.TAMPM = 0, f.TSEP = 1;
  f.DD = 2, f.DM = 2, f.DY = 2, f.DSEP = 1;
  f.DO1 = 1, f.DO2 = 2, f.DO3 = 3;
  f.DT_ORDER = 1;
  // DT_ORDER_SEP has the short-string layout: a length byte of 2, then ',' and ' '.
  f.DT_ORDER_SEP[0] = 2, f.DT_ORDER_SEP[1] = ',', f.DT_ORDER_SEP[2] = ' ';
  return f;
}

constexpr TConfigData makeDefaultConfig() {
  TConfigData c{};
  // A short string again: a length of 2, then the two letters.
  c.APP_Lang[0] = 2, c.APP_Lang[1] = 'e', c.APP_Lang[2] = 'n';
  c.APP_AutoStart = false;
  c.APP_MinimizeToTray = false;
  c.APP_StartMinimized = false;
  c.MAINT_DoBackup = false;
  c.MAINT_DoClean = true;
  c.MAINT_CleanDays = 1;
  c.MAINT_LastClean = 0.0;
  c.MAINT_ArchLogs = false;
  c.MAINT_ArchDays = 7;
  c.DT_USEDEF = 0;
  c.DT_FMT = defaultDateTimeFormat();
  c.AU_DEV_IDX = 0;
  c.AU_OUT_SR = 48000;
  c.AU_VOLUME = 100;
  c.APP_RDSMode = TRDSMode::modeRDS;
  c.APP_MPXUnits = TMPXUnit::mpxuKHZ;
  c.APP_PILOTUnits = TMPXUnit::mpxuKHZ;
  c.APP_RDSUnits = TMPXUnit::mpxuKHZ;
  c.TUNER_Source = TTunerSource::tsrcAntenna;
  c.TUNER_Space = 100;
  c.TUNER_Deemphasis = dmphFlat;
  c.TUNER_IFBandwidth = ifbwWide;
  // In 10 kHz units 8700 is 87000 kHz, the same frequency as TUNER_FREQ_MIN below.
  c.TUNER_LastFreq = 8700;
  c.ANT_Factor = 0.0;
  c.ANT_Attenuator = 0.0;
  c.CSV_Delimiter = 44;
  c.GPS_SpeedUnits = 1;
  c.GPS_Coordinates = TGeoCoordNotation::gcnDegMinSec;
  c.LOG_RDSRAW = 0;
  c.LOG_RDSEXT = 0;
  c.LOG_RDSEXTTIME = 1;
  c.LOG_RDSCHANGE = 0;
  c.LOG_RDSCHANGE1 = 0x7FF;
  c.SCH_LowLevelThreshold = 40.0;
  c.SCH_BufferingTime = 1;
  // From 87000 to 108000 kHz in steps of 50 kHz is 21000 / 50 = 420 steps.
  c.SCH_BS_START = 87000;
  c.SCH_BS_END = 108000;
  c.SCH_BS_STEP = 50;
  c.SCH_BS_FAST = 0;
  c.APP_DenyPowerEvents = false;
  c.PresetManager = nullptr;
  c.ActivePresetRegionID = 1;
  c.UsePSForPreset = true;
  c.AntennaManager = nullptr;
  c.RFStrengthMode = 0;
  c.ExternalAttenuator = 0.0;
  c.CableLoss = 0.0;
  c.CurrentAntennaProfileID = 0;
  c.VisualValues = nullptr;
  c.MiscVisualValues = nullptr;
  c.TUNER_FREQ_MIN = 87000;
  c.TUNER_FREQ_MAX = 108000;
  c.TUNER_ForcedMono = false;
  c.TUNER_SEEK_RSSI = 20;
  c.TUNER_SEEK_SNR = 8;
  c.TUNER_SEEK_WRAP = true;
  c.TUNER_LOUDNESS_PERIOD = 10;
  c.APP_LOUDNESS_UNITS = TLoudnessUnits::louduLKFS;
  c.TUNER_MPX_INPUT_FEF = 4.0;
  c.GRAPH_Background = 0xFF00000F;  // the system's button face
  c.GRAPH_AxisColor = 0x00000000;
  c.GRAPH_GridColor = 0x00C0C0C0;
  c.GRAPH_ToolsColor = 0x00000080;
  c.GRAPH_SeriesColorA = 0x00FF0000;
  c.GRAPH_SeriesColorB = 0x000000FF;
  c.GRAPH_SeriesLineWidth = 1;
  c.GRAPH_ToolsLineWidth = 2;
  c.BLN_InactiveBorderColor = 0;
  c.BLN_ActiveBorderColor = 0;
  c.BLN_InactiveTextColor = 0;
  c.BLN_ActiveTextColor = 0;
  c.BLN_InactiveBGColor = 0x00DDFFFF;
  c.BLN_ActiveBGColor = 0x0000FF00;
  c.DISPLAY_Background = 0x00000000;
  c.DISPLAY_Foreground = 0x0000E4FF;
  c.DISPLAY_Alert = 0x000000FF;
  c.BS_OnStartup = true;
  c.BS_OnStartupStep = 50;
  c.BS_AutoOpenInfo = true;
  c.LayoutManager = nullptr;
  c.ActiveLayoutID = 0;
  c.GPS_ZOOM_AUTO = true;
  c.GPS_ZOOM_AUTO_MODE = 1;
  c.GPS_REFINE = false;
  c.GPS_REFINE_DIST = 10.0;
  c.GPS_REFINE_TIME = 2;
  c.GPS_MAP_LAYER = true;
  c.GPS_MAP_LAYER_GRAY = true;
  c.GPS_MAP_CENTER = true;
  c.GPS_MAP_SUBTYPE = 0;
  return c;
}

constexpr TVisualConfigData makeDefaultVisual() {
  TVisualConfigData v{};
  v.BS_Sections = 0x13;
  v.BS_START = 87000;
  v.BS_END = 108000;
  v.BS_STEP = 50;
  v.BS_SWEEPS = 1;
  v.BS_Observation = 3;
  v.BS_PeakMode = TPeakFindMode::pfmAutoRef;
  v.BS_ShowRaw = false;
  v.BS_MinPeakHeight = 10.0;
  v.BS_InfoHeight = 5.0;
  v.BS_BLN_PI = true;
  v.BS_BLN_PS = true;
  v.BS_BLN_LEVEL = false;
  v.BS_MKR_Visible = true;
  v.BS_MKR_Color = 0x00000080;
  v.BS_REF_Visible = false;
  v.BS_REF_Color = 0x00008000;
  v.BS_ZOOM_AutoFit = true;
  v.BS_ZOOM_Mode = 0;
  v.BS_Mini_Baloons = false;
  v.BS_Mini_SitDown = true;
  v.BSCM_Sections = 7;
  v.BSCM_MKR_Visible = true;
  v.BSCM_MKR_Color = 0x00000080;
  v.BSCM_REF_Visible = true;
  v.BSCM_REF_Color = 0x00008000;
  v.BSCM_ZOOM_AutoFit = true;
  v.BSCM_ZOOM_Mode = 0;
  v.BSCM_BLN_PI = true;
  v.BSCM_BLN_PS = true;
  v.BSCM_BLN_LEVEL = false;
  v.BSCM_BAND_KIND = 1;
  v.BSCM_BAND_ISFILL = false;
  v.BSCM_BAND_FILL = 50.0;
  v.SV_Scale = true;
  v.SV_Grid = true;
  v.FFT_Sections = 0xF;
  v.FFT_Source = 1;
  v.FFT_Window = 0;
  v.FFT_Average = 1;
  v.FFT_MKR1_Visible = true;
  v.FFT_MKR2_Visible = true;
  v.FFT_MKR_ManualStep = 0.001;
  v.FFT_ZOOM_AutoFit = true;
  v.FFT_ZOOM_Mode = 0;
  v.SQ_Sections = 0xF;
  v.SQ_MODE = 0;
  v.SQ_HULL = true;
  v.SQ_ZOOM_AutoFit = true;
  v.SQ_ZOOM_Mode = 0;
  v.GR_Sections = 0xF;
  v.GR_ZOOM_AutoFit = true;
  v.GR_ZOOM_Mode = 1;
  v.GR_X_SPAN = 18;
  v.MPXP_Sections = 0xF;
  v.MPXP_ZOOM_AutoFit = true;
  v.MPXP_ZOOM_Mode = 1;
  v.MPXP_X_SPAN = 6;
  v.MPXP_MKR_Visible = true;
  v.MPXP_MKR_Balloons = true;
  v.MPXP_MKR_Snap = true;
  v.MPX_Sections = 0x7F;
  v.MPX_Represent = 0;
  v.MPX_MKR_Visible = true;
  v.MPX_MKR_Balloons = true;
  v.MPX_MKR_Snap = false;
  v.MPX_INFO_Thresholds = true;
  v.MPX_SCALE_VERT = 0;
  v.MPX_ZOOM_AutoFit = true;
  v.MPX_ZOOM_Mode = 1;
  v.MPX_Mini_Represent = 0;
  v.OSC_Sections = 0xF;
  v.OSC_Source = 0;
  v.OSC_TRIG_State = 0;
  v.OSC_TRIG_Chan = 0;
  v.OSC_Channels = 3;
  v.OSC_MKR1_Visible = true;
  v.OSC_MKR1_Chan_Snap = 0;
  v.OSC_MKR2_Visible = true;
  v.OSC_MKR2_Chan_Snap = 0;
  v.OSC_MKR_ManStep = 0.1;
  v.OSC_ZOOM_AutoFit = true;
  v.OSC_ZOOM_Mode = 0;
  v.LOUD_Range = 0;
  v.BS_RAW_BAND_ISFILL = false;
  v.BS_RAW_BAND_FILL = 50.0;
  v.BS_SMOOTH_BAND_ISFILL = false;
  v.BS_SMOOTH_BAND_FILL = 50.0;
  return v;
}

// Number of values of each stored enumeration; a stored byte at or above it
// is damage.
constexpr unsigned enumCount(TRDSMode) { return 3; }
constexpr unsigned enumCount(TMPXUnit) { return 3; }
constexpr unsigned enumCount(TTunerSource) { return 2; }
constexpr unsigned enumCount(TDeemphasis) { return 3; }
constexpr unsigned enumCount(TIFBandwidth) { return 3; }
constexpr unsigned enumCount(TGeoCoordNotation) { return 3; }
constexpr unsigned enumCount(TLoudnessUnits) { return 3; }
constexpr unsigned enumCount(TPeakFindMode) { return 2; }

// The enumCount overload is picked by the type of def, so a stored enumeration without its own
// enumCount fails to compile. For BS_PeakMode, whose count is 2, a raw value of 5 becomes the
// field's default, pfmAutoRef.
template <class E>
E normalisedEnum(unsigned raw, E def) {
  return raw < enumCount(def) ? static_cast<E>(raw) : def;
}

// Only the length byte is clamped; the bytes past the length are left as they are.
void normaliseShortString(TShortString5& s) { s[0] = std::min<uint8_t>(s[0], 5); }

// Width of a field in the stored form.
template <class T>
constexpr size_t storedWidth() {
  // Pointer fields take 8 bytes whatever the platform's pointer size, matching the 8 zero bytes
  // Writer puts there. The table assumes these widths: PresetManager at 191 is followed by the
  // next field at 199.
  if constexpr (std::is_same_v<T, TShortString5>) return 6;
  else if constexpr (std::is_same_v<T, TCustomDateTimeFormat>) return TCustomDateTimeFormat::kSize;
  else if constexpr (std::is_pointer_v<T>) return 8;
  else if constexpr (std::is_enum_v<T> || std::is_same_v<T, bool>) return 1;
  else return sizeof(T);
}

// Writes one field at out + offset.
struct Writer {
  uint8_t* out;
  // Called once per table entry. T is deduced from the member, so the if-constexpr chain picks the
  // encoding per member type. There is no bounds check: off plus the field's stored width must
  // stay within the kSize buffer.
  template <class T>
  void operator()(size_t off, const T& v, const T& def, const char*) const {
    uint8_t* p = out + off;
    if constexpr (std::is_same_v<T, TShortString5>) {
      // All six bytes are copied, including those past the length, and then the length byte is
      // clamped: a length of 7 is written as 5.
      std::memcpy(p, v, 6);
      p[0] = std::min<uint8_t>(v[0], 5);
    } else if constexpr (std::is_same_v<T, TCustomDateTimeFormat>) {
      // The clamp works on a copy, so encoding never changes the live record.
      TCustomDateTimeFormat f = v;
      normaliseShortString(f.DT_ORDER_SEP);
      f.toBytes({p, TCustomDateTimeFormat::kSize});
    } else if constexpr (std::is_pointer_v<T>) {
      std::memset(p, 0, 8);  // a live object's address means nothing after a restart
    } else if constexpr (std::is_same_v<T, bool>) {
      p[0] = v ? 1 : 0;
    } else if constexpr (std::is_enum_v<T>) {
      // A value outside enumCount is written as the field's default, so a bad in-memory value
      // never reaches the blob.
      p[0] = static_cast<uint8_t>(normalisedEnum(static_cast<unsigned>(v), def));
    } else {
      // Integers, doubles and colors take sizeof(T) bytes through writeLE, the same width that
      // storedWidth reports for them.
      writeLE<T>(p, v);
    }
  }
};

// Reads one field from in + offset into a record that starts as the defaults.
struct Reader {
  const uint8_t* in;
  template <class T>
  void operator()(size_t off, T& v, const T& def, const char*) const {
    // Like Writer, this reads without a bounds check; the decode functions check the blob's exact
    // size before any entry is read.
    const uint8_t* p = in + off;
    if constexpr (std::is_same_v<T, TShortString5>) {
      std::memcpy(v, p, 6);
      normaliseShortString(v);
    } else if constexpr (std::is_same_v<T, TCustomDateTimeFormat>) {
      v = TCustomDateTimeFormat::fromBytes({p, TCustomDateTimeFormat::kSize});
      normaliseShortString(v.DT_ORDER_SEP);
    } else if constexpr (std::is_pointer_v<T>) {
      // The stored bytes are skipped whatever they hold; the owner fills in its live objects after
      // decoding.
      v = nullptr;
    } else if constexpr (std::is_same_v<T, bool>) {
      // Any non-zero byte reads as true, so a stored 0x02 reads as true and is written back as 1.
      v = p[0] != 0;
    } else if constexpr (std::is_enum_v<T>) {
      // The same range rule as encoding: a stored byte at or above the count gives the field's
      // default.
      v = normalisedEnum(p[0], def);
    } else {
      v = readLE<T>(p);
    }
  }
};

struct LayoutCollector {
  std::vector<TStoredField>* out;
  // Ignores the values. It records offset, width and name in table order, which is why the table
  // must stay sorted by offset.
  template <class T>
  void operator()(size_t off, const T&, const T&, const char* name) const {
    out->push_back({off, storedWidth<T>(), name});
  }
};

}  // namespace

// constinit makes the build fail if makeDefaultConfig or makeDefaultVisual ever stops being a
// constant expression, so these objects are never initialised at run time.
constinit const TConfigData kDefaultConfigData = makeDefaultConfig();
constinit const TVisualConfigData kDefaultVisualConfigData = makeDefaultVisual();

namespace {

// The offset tables: every stored field, with its byte offset in the blob.
#define F(off, name) f(off, c.name, d.name, #name)

// Each F(off, name) passes the visitor that member of c, the same member of the defaults d, and
// the member's name as text. R is const when encoding and collecting the layout, and non-const
// when decoding, because Reader needs a writable member. A new stored field needs an entry here at
// its offset, in offset order, with offset plus width no more than kSize.
template <class R, class Fn>
void visitConfig(R& c, const TConfigData& d, Fn&& f) {
  F(0, APP_Lang);
  F(6, APP_AutoStart);
  F(7, APP_MinimizeToTray);
  F(8, APP_StartMinimized);
  F(9, MAINT_DoBackup);
  F(10, MAINT_DoClean);
  F(11, MAINT_CleanDays);
  F(15, MAINT_LastClean);
  F(23, MAINT_ArchLogs);
  F(24, MAINT_ArchDays);
  F(28, DT_USEDEF);
  F(32, DT_FMT);
  F(90, AU_DEV_IDX);
  F(94, AU_OUT_SR);
  F(98, AU_VOLUME);
  F(102, APP_RDSMode);
  F(103, APP_MPXUnits);
  F(104, APP_PILOTUnits);
  F(105, APP_RDSUnits);
  F(106, TUNER_Source);
  F(107, TUNER_Space);
  F(111, TUNER_Deemphasis);
  F(112, TUNER_IFBandwidth);
  F(113, TUNER_LastFreq);
  F(117, ANT_Factor);
  F(125, ANT_Attenuator);
  F(133, CSV_Delimiter);
  F(137, GPS_SpeedUnits);
  F(141, GPS_Coordinates);
  F(142, LOG_RDSRAW);
  F(146, LOG_RDSEXT);
  F(150, LOG_RDSEXTTIME);
  F(154, LOG_RDSCHANGE);
  F(158, LOG_RDSCHANGE1);
  F(162, SCH_LowLevelThreshold);
  F(170, SCH_BufferingTime);
  F(174, SCH_BS_START);
  F(178, SCH_BS_END);
  F(182, SCH_BS_STEP);
  F(186, SCH_BS_FAST);
  F(190, APP_DenyPowerEvents);
  F(191, PresetManager);
  F(199, ActivePresetRegionID);
  F(203, UsePSForPreset);
  F(204, AntennaManager);
  F(212, RFStrengthMode);
  F(216, ExternalAttenuator);
  F(224, CableLoss);
  F(232, CurrentAntennaProfileID);
  F(236, VisualValues);
  F(244, MiscVisualValues);
  F(252, TUNER_FREQ_MIN);
  F(256, TUNER_FREQ_MAX);
  F(260, TUNER_ForcedMono);
  F(261, TUNER_SEEK_RSSI);
  F(265, TUNER_SEEK_SNR);
  F(269, TUNER_SEEK_WRAP);
  F(270, TUNER_LOUDNESS_PERIOD);
  F(274, APP_LOUDNESS_UNITS);
  F(275, TUNER_MPX_INPUT_FEF);
  F(283, GRAPH_Background);
  F(287, GRAPH_AxisColor);
  F(291, GRAPH_GridColor);
  F(295, GRAPH_ToolsColor);
  F(299, GRAPH_SeriesColorA);
  F(303, GRAPH_SeriesColorB);
  F(307, GRAPH_SeriesLineWidth);
  F(311, GRAPH_ToolsLineWidth);
  F(315, BLN_InactiveBorderColor);
  F(319, BLN_ActiveBorderColor);
  F(323, BLN_InactiveTextColor);
  F(327, BLN_ActiveTextColor);
  F(331, BLN_InactiveBGColor);
  F(335, BLN_ActiveBGColor);
  F(339, DISPLAY_Background);
  F(343, DISPLAY_Foreground);
  F(347, DISPLAY_Alert);
  F(351, BS_OnStartup);
  F(352, BS_OnStartupStep);
  F(356, BS_AutoOpenInfo);
  F(357, LayoutManager);
  F(365, ActiveLayoutID);
  F(369, GPS_ZOOM_AUTO);
  F(370, GPS_ZOOM_AUTO_MODE);
  F(374, GPS_REFINE);
  F(375, GPS_REFINE_DIST);
  F(383, GPS_REFINE_TIME);
  F(387, GPS_MAP_LAYER);
  F(388, GPS_MAP_LAYER_GRAY);
  F(389, GPS_MAP_CENTER);
  // The last field ends at 390 + 4 = 394, so bytes 394 to 401 of the 402 are reserved and stay
  // zero.
  F(390, GPS_MAP_SUBTYPE);}

// The last field ends at 255 + 8 = 263, exactly kSize, so this record has no trailing reserved
// bytes.
template <class R, class Fn>
void visitVisual(R& c, const TVisualConfigData& d, Fn&& f) {
  F(0, BS_Sections);
  F(4, BS_START);
  F(8, BS_END);
  F(12, BS_STEP);
  F(16, BS_SWEEPS);
  F(20, BS_Observation);
  F(24, BS_PeakMode);
  F(25, BS_ShowRaw);
  F(26, BS_MinPeakHeight);
  F(34, BS_InfoHeight);
  F(42, BS_BLN_PI);
  F(43, BS_BLN_PS);
  F(44, BS_BLN_LEVEL);
  F(45, BS_MKR_Visible);
  F(46, BS_MKR_Color);
  F(50, BS_REF_Visible);
  F(51, BS_REF_Color);
  F(55, BS_ZOOM_AutoFit);
  F(56, BS_ZOOM_Mode);
  F(60, BS_Mini_Baloons);
  F(61, BS_Mini_SitDown);
  F(62, BSCM_Sections);
  F(66, BSCM_MKR_Visible);
  F(67, BSCM_MKR_Color);
  F(71, BSCM_REF_Visible);
  F(72, BSCM_REF_Color);
  F(76, BSCM_ZOOM_AutoFit);
  F(77, BSCM_ZOOM_Mode);
  F(81, BSCM_BLN_PI);
  F(82, BSCM_BLN_PS);
  F(83, BSCM_BLN_LEVEL);
  F(84, BSCM_BAND_KIND);
  F(88, BSCM_BAND_ISFILL);
  F(89, BSCM_BAND_FILL);
  F(97, SV_Scale);
  F(98, SV_Grid);
  F(99, FFT_Sections);
  F(103, FFT_Source);
  F(107, FFT_Window);
  F(111, FFT_Average);
  F(115, FFT_MKR1_Visible);
  F(116, FFT_MKR2_Visible);
  F(117, FFT_MKR_ManualStep);
  F(125, FFT_ZOOM_AutoFit);
  F(126, FFT_ZOOM_Mode);
  F(130, SQ_Sections);
  F(134, SQ_MODE);
  F(138, SQ_HULL);
  F(139, SQ_ZOOM_AutoFit);
  F(140, SQ_ZOOM_Mode);
  F(144, GR_Sections);
  F(148, GR_ZOOM_AutoFit);
  F(149, GR_ZOOM_Mode);
  F(153, GR_X_SPAN);
  F(157, MPXP_Sections);
  F(161, MPXP_ZOOM_AutoFit);
  F(162, MPXP_ZOOM_Mode);
  F(166, MPXP_X_SPAN);
  F(170, MPXP_MKR_Visible);
  F(171, MPXP_MKR_Balloons);
  F(172, MPXP_MKR_Snap);
  F(173, MPX_Sections);
  F(177, MPX_Represent);
  F(181, MPX_MKR_Visible);
  F(182, MPX_MKR_Balloons);
  F(183, MPX_MKR_Snap);
  F(184, MPX_INFO_Thresholds);
  F(185, MPX_SCALE_VERT);
  F(189, MPX_ZOOM_AutoFit);
  F(190, MPX_ZOOM_Mode);
  F(194, MPX_Mini_Represent);
  F(198, OSC_Sections);
  F(202, OSC_Source);
  F(206, OSC_TRIG_State);
  F(210, OSC_TRIG_Chan);
  F(214, OSC_Channels);
  F(218, OSC_MKR1_Visible);
  F(219, OSC_MKR1_Chan_Snap);
  F(223, OSC_MKR2_Visible);
  F(224, OSC_MKR2_Chan_Snap);
  F(228, OSC_MKR_ManStep);
  F(236, OSC_ZOOM_AutoFit);
  F(237, OSC_ZOOM_Mode);
  F(241, LOUD_Range);
  F(245, BS_RAW_BAND_ISFILL);
  F(246, BS_RAW_BAND_FILL);
  F(254, BS_SMOOTH_BAND_ISFILL);
  F(255, BS_SMOOTH_BAND_FILL);}

#undef F

}  // namespace

std::vector<uint8_t> EncodeConfigData(const TConfigData& c) {
  std::vector<uint8_t> out(TConfigData::kSize, 0);  // reserved bytes stay zero
  // The defaults are passed only as the fallback for enumerations that are out of range.
  visitConfig(c, kDefaultConfigData, Writer{out.data()});
  return out;
}

std::vector<uint8_t> EncodeVisualConfigData(const TVisualConfigData& v) {
  std::vector<uint8_t> out(TVisualConfigData::kSize, 0);
  visitVisual(v, kDefaultVisualConfigData, Writer{out.data()});
  return out;
}

bool DecodeConfigData(std::span<const uint8_t> blob, TConfigData& out) {
  // A blob of 401 or 403 bytes is rejected outright, not read in part.
  if (blob.size() != TConfigData::kSize) return false;
  // Decoding goes into a local copy of the defaults and only then into out. The Reader itself
  // cannot fail once the size is right.
  TConfigData c = kDefaultConfigData;
  visitConfig(c, kDefaultConfigData, Reader{blob.data()});
  out = c;
  return true;
}

bool DecodeVisualConfigData(std::span<const uint8_t> blob, TVisualConfigData& out) {
  if (blob.size() != TVisualConfigData::kSize) return false;
  TVisualConfigData v = kDefaultVisualConfigData;
  visitVisual(v, kDefaultVisualConfigData, Reader{blob.data()});
  out = v;
  return true;
}

std::vector<TStoredField> ConfigDataLayout() {
  std::vector<TStoredField> out;
  // The defaults serve here only to give each entry its type; no values are read.
  visitConfig(kDefaultConfigData, kDefaultConfigData, LayoutCollector{&out});
  return out;
}

std::vector<TStoredField> VisualConfigDataLayout() {
  std::vector<TStoredField> out;
  visitVisual(kDefaultVisualConfigData, kDefaultVisualConfigData, LayoutCollector{&out});
  return out;
}

}  // namespace zk
