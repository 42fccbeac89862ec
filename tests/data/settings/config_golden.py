#!/usr/bin/env python3
"""Builds the default settings blobs from the documented field tables with the
standard struct module, independently of the C++ encoder. Writes the 402-byte
application record and the 263-byte view record as hex, one per line."""
import struct

DATETIME_FORMAT = [  # TH TM TS TAMPM TSEP DD DM DY DSEP DO1 DO2 DO3 DT_ORDER DT_ORDER_SEP
    ("i", 2), ("i", 2), ("i", 2), ("i", 0), ("i", 1), ("i", 2), ("i", 2), ("i", 2), ("i", 1),
    ("i", 1), ("i", 2), ("i", 3), ("i", 1), ("6p", b", "),
]
fmt_layout = "<" + "".join(t for t, _ in DATETIME_FORMAT)
DT_FMT = struct.pack(fmt_layout, *[v for _, v in DATETIME_FORMAT])
assert len(DT_FMT) == 58

CONFIG = [
    ("6p", b"en"),          # 0 APP_Lang
    ("?", False),           # 6 APP_AutoStart
    ("?", False),           # 7 APP_MinimizeToTray
    ("?", False),           # 8 APP_StartMinimized
    ("?", False),           # 9 MAINT_DoBackup
    ("?", True),            # 10 MAINT_DoClean
    ("i", 1),               # 11 MAINT_CleanDays
    ("d", 0.0),             # 15 MAINT_LastClean
    ("?", False),           # 23 MAINT_ArchLogs
    ("i", 7),               # 24 MAINT_ArchDays
    ("i", 0),               # 28 DT_USEDEF
    ("58s", DT_FMT),        # 32 DT_FMT
    ("i", 0),               # 90 AU_DEV_IDX
    ("i", 48000),           # 94 AU_OUT_SR
    ("i", 100),             # 98 AU_VOLUME
    ("B", 1),               # 102 APP_RDSMode modeRDS
    ("B", 1),               # 103 APP_MPXUnits mpxuKHZ
    ("B", 1),               # 104 APP_PILOTUnits
    ("B", 1),               # 105 APP_RDSUnits
    ("B", 0),               # 106 TUNER_Source tsrcAntenna
    ("i", 100),             # 107 TUNER_Space
    ("B", 0),               # 111 TUNER_Deemphasis dmphFlat
    ("B", 0),               # 112 TUNER_IFBandwidth ifbwWide
    ("i", 8700),            # 113 TUNER_LastFreq
    ("d", 0.0),             # 117 ANT_Factor
    ("d", 0.0),             # 125 ANT_Attenuator
    ("i", 44),              # 133 CSV_Delimiter
    ("i", 1),               # 137 GPS_SpeedUnits
    ("B", 1),               # 141 GPS_Coordinates gcnDegMinSec
    ("I", 0),               # 142 LOG_RDSRAW
    ("I", 0),               # 146 LOG_RDSEXT
    ("i", 1),               # 150 LOG_RDSEXTTIME
    ("I", 0),               # 154 LOG_RDSCHANGE
    ("I", 0x7FF),           # 158 LOG_RDSCHANGE1
    ("d", 40.0),            # 162 SCH_LowLevelThreshold
    ("i", 1),               # 170 SCH_BufferingTime
    ("i", 87000),           # 174 SCH_BS_START
    ("i", 108000),          # 178 SCH_BS_END
    ("i", 50),              # 182 SCH_BS_STEP
    ("i", 0),               # 186 SCH_BS_FAST
    ("?", False),           # 190 APP_DenyPowerEvents
    ("Q", 0),               # 191 PresetManager (object reference)
    ("i", 1),               # 199 ActivePresetRegionID
    ("?", True),            # 203 UsePSForPreset
    ("Q", 0),               # 204 AntennaManager (object reference)
    ("i", 0),               # 212 RFStrengthMode
    ("d", 0.0),             # 216 ExternalAttenuator
    ("d", 0.0),             # 224 CableLoss
    ("i", 0),               # 232 CurrentAntennaProfileID
    ("Q", 0),               # 236 VisualValues (object reference)
    ("Q", 0),               # 244 MiscVisualValues (object reference)
    ("i", 87000),           # 252 TUNER_FREQ_MIN
    ("i", 108000),          # 256 TUNER_FREQ_MAX
    ("?", False),           # 260 TUNER_ForcedMono
    ("i", 20),              # 261 TUNER_SEEK_RSSI
    ("i", 8),               # 265 TUNER_SEEK_SNR
    ("?", True),            # 269 TUNER_SEEK_WRAP
    ("i", 10),              # 270 TUNER_LOUDNESS_PERIOD
    ("B", 1),               # 274 APP_LOUDNESS_UNITS louduLKFS
    ("d", 4.0),             # 275 TUNER_MPX_INPUT_FEF
    ("I", 0xFF00000F),      # 283 GRAPH_Background
    ("I", 0x00000000),      # 287 GRAPH_AxisColor
    ("I", 0x00C0C0C0),      # 291 GRAPH_GridColor
    ("I", 0x00000080),      # 295 GRAPH_ToolsColor
    ("I", 0x00FF0000),      # 299 GRAPH_SeriesColorA
    ("I", 0x000000FF),      # 303 GRAPH_SeriesColorB
    ("i", 1),               # 307 GRAPH_SeriesLineWidth
    ("i", 2),               # 311 GRAPH_ToolsLineWidth
    ("I", 0),               # 315 BLN_InactiveBorderColor
    ("I", 0),               # 319 BLN_ActiveBorderColor
    ("I", 0),               # 323 BLN_InactiveTextColor
    ("I", 0),               # 327 BLN_ActiveTextColor
    ("I", 0x00DDFFFF),      # 331 BLN_InactiveBGColor
    ("I", 0x0000FF00),      # 335 BLN_ActiveBGColor
    ("I", 0x00000000),      # 339 DISPLAY_Background
    ("I", 0x0000E4FF),      # 343 DISPLAY_Foreground
    ("I", 0x000000FF),      # 347 DISPLAY_Alert
    ("?", True),            # 351 BS_OnStartup
    ("i", 50),              # 352 BS_OnStartupStep
    ("?", True),            # 356 BS_AutoOpenInfo
    ("Q", 0),               # 357 LayoutManager (object reference)
    ("i", 0),               # 365 ActiveLayoutID
    ("?", True),            # 369 GPS_ZOOM_AUTO
    ("i", 1),               # 370 GPS_ZOOM_AUTO_MODE
    ("?", False),           # 374 GPS_REFINE
    ("d", 10.0),            # 375 GPS_REFINE_DIST
    ("i", 2),               # 383 GPS_REFINE_TIME
    ("?", True),            # 387 GPS_MAP_LAYER
    ("?", True),            # 388 GPS_MAP_LAYER_GRAY
    ("?", True),            # 389 GPS_MAP_CENTER
    ("i", 0),               # 390 GPS_MAP_SUBTYPE
    ("8x", None),           # 394 reserved
]

VISUAL = [
    ("I", 0x13),    # 0 BS_Sections
    ("i", 87000),   # 4 BS_START
    ("i", 108000),  # 8 BS_END
    ("i", 50),      # 12 BS_STEP
    ("i", 1),       # 16 BS_SWEEPS
    ("i", 3),       # 20 BS_Observation
    ("B", 0),       # 24 BS_PeakMode pfmAutoRef
    ("?", False),   # 25 BS_ShowRaw
    ("d", 10.0),    # 26 BS_MinPeakHeight
    ("d", 5.0),     # 34 BS_InfoHeight
    ("?", True),    # 42 BS_BLN_PI
    ("?", True),    # 43 BS_BLN_PS
    ("?", False),   # 44 BS_BLN_LEVEL
    ("?", True),    # 45 BS_MKR_Visible
    ("I", 0x80),    # 46 BS_MKR_Color
    ("?", False),   # 50 BS_REF_Visible
    ("I", 0x8000),  # 51 BS_REF_Color
    ("?", True),    # 55 BS_ZOOM_AutoFit
    ("i", 0),       # 56 BS_ZOOM_Mode
    ("?", False),   # 60 BS_Mini_Baloons
    ("?", True),    # 61 BS_Mini_SitDown
    ("I", 7),       # 62 BSCM_Sections
    ("?", True),    # 66 BSCM_MKR_Visible
    ("I", 0x80),    # 67 BSCM_MKR_Color
    ("?", True),    # 71 BSCM_REF_Visible
    ("I", 0x8000),  # 72 BSCM_REF_Color
    ("?", True),    # 76 BSCM_ZOOM_AutoFit
    ("i", 0),       # 77 BSCM_ZOOM_Mode
    ("?", True),    # 81 BSCM_BLN_PI
    ("?", True),    # 82 BSCM_BLN_PS
    ("?", False),   # 83 BSCM_BLN_LEVEL
    ("i", 1),       # 84 BSCM_BAND_KIND
    ("?", False),   # 88 BSCM_BAND_ISFILL
    ("d", 50.0),    # 89 BSCM_BAND_FILL
    ("?", True),    # 97 SV_Scale
    ("?", True),    # 98 SV_Grid
    ("I", 0xF),     # 99 FFT_Sections
    ("i", 1),       # 103 FFT_Source
    ("i", 0),       # 107 FFT_Window
    ("i", 1),       # 111 FFT_Average
    ("?", True),    # 115 FFT_MKR1_Visible
    ("?", True),    # 116 FFT_MKR2_Visible
    ("d", 0.001),   # 117 FFT_MKR_ManualStep
    ("?", True),    # 125 FFT_ZOOM_AutoFit
    ("i", 0),       # 126 FFT_ZOOM_Mode
    ("I", 0xF),     # 130 SQ_Sections
    ("i", 0),       # 134 SQ_MODE
    ("?", True),    # 138 SQ_HULL
    ("?", True),    # 139 SQ_ZOOM_AutoFit
    ("i", 0),       # 140 SQ_ZOOM_Mode
    ("I", 0xF),     # 144 GR_Sections
    ("?", True),    # 148 GR_ZOOM_AutoFit
    ("i", 1),       # 149 GR_ZOOM_Mode
    ("i", 18),      # 153 GR_X_SPAN
    ("I", 0xF),     # 157 MPXP_Sections
    ("?", True),    # 161 MPXP_ZOOM_AutoFit
    ("i", 1),       # 162 MPXP_ZOOM_Mode
    ("i", 6),       # 166 MPXP_X_SPAN
    ("?", True),    # 170 MPXP_MKR_Visible
    ("?", True),    # 171 MPXP_MKR_Balloons
    ("?", True),    # 172 MPXP_MKR_Snap
    ("I", 0x7F),    # 173 MPX_Sections
    ("i", 0),       # 177 MPX_Represent
    ("?", True),    # 181 MPX_MKR_Visible
    ("?", True),    # 182 MPX_MKR_Balloons
    ("?", False),   # 183 MPX_MKR_Snap
    ("?", True),    # 184 MPX_INFO_Thresholds
    ("i", 0),       # 185 MPX_SCALE_VERT
    ("?", True),    # 189 MPX_ZOOM_AutoFit
    ("i", 1),       # 190 MPX_ZOOM_Mode
    ("i", 0),       # 194 MPX_Mini_Represent
    ("I", 0xF),     # 198 OSC_Sections
    ("i", 0),       # 202 OSC_Source
    ("i", 0),       # 206 OSC_TRIG_State
    ("i", 0),       # 210 OSC_TRIG_Chan
    ("I", 3),       # 214 OSC_Channels
    ("?", True),    # 218 OSC_MKR1_Visible
    ("i", 0),       # 219 OSC_MKR1_Chan_Snap
    ("?", True),    # 223 OSC_MKR2_Visible
    ("i", 0),       # 224 OSC_MKR2_Chan_Snap
    ("d", 0.1),     # 228 OSC_MKR_ManStep
    ("?", True),    # 236 OSC_ZOOM_AutoFit
    ("i", 0),       # 237 OSC_ZOOM_Mode
    ("i", 0),       # 241 LOUD_Range
    ("?", False),   # 245 BS_RAW_BAND_ISFILL
    ("d", 50.0),    # 246 BS_RAW_BAND_FILL
    ("?", False),   # 254 BS_SMOOTH_BAND_ISFILL
    ("d", 50.0),    # 255 BS_SMOOTH_BAND_FILL
]


def pack(fields):
    layout = "<" + "".join(t for t, _ in fields)
    return struct.pack(layout, *[v for _, v in fields if v is not None])


config = pack(CONFIG)
visual = pack(VISUAL)
assert len(config) == 402, len(config)
assert len(visual) == 263, len(visual)
print(config.hex())
print(visual.hex())
