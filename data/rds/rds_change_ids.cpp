/*
 * Maps each change identifier to the short name shown for it, returning "?" for anything else.
 */
#include "data/rds/rds_change_ids.h"

namespace zk::rds {

const char* RDSChangeName(int id) {
  switch (id) {
    // Each name is a string literal with static storage, so callers may keep the returned pointer
    // without copying.
    case rcAnalyze: return "Analyze";
    case rcPI: return "PI";
    case rcTP: return "TP";
    case rcPTY: return "PTY";
    case rcTA: return "TA";
    case rcMS: return "MS";
    case rcDI: return "DI";
    case rcCodeTable: return "CodeTable";
    case rcPS: return "PS";
    case rcRTA: return "RT-A";
    case rcRTB: return "RT-B";
    case rcPTYN: return "PTYN";
    case rcPSComplete: return "PS complete";
    case rcAFPair: return "AF pair";
    case rcAFMethod: return "AF method";
    case rcAFList: return "AF list";
    case rcPIN: return "PIN";
    case rcSLC: return "SLC";
    case rcRPC: return "RPC";
    // Names are display texts and need not match the constant: rcRTAB reads "RT A/B", rcClockTime
    // "CT" and rcLA_EON "EON linkage".
    case rcRTAB: return "RT A/B";
    case rcRTAComplete: return "RT-A complete";
    case rcRTBComplete: return "RT-B complete";
    case rcRTPlusTextComplete: return "RT+ text complete";
    case rcTMCSystemInfo: return "TMC system info";
    case rcRTPlusODA: return "RT+ ODA";
    case rcGroup3A: return "3A";
    case rcGroup3B: return "3B";
    case rcMJD: return "MJD";
    case rcHMS: return "HMS";
    case rcClockTime: return "CT";
    case rcGroup4B: return "4B";
    case rcGroup5A: return "5A";
    case rcGroup5B: return "5B";
    case rcGroup6A: return "6A";
    case rcGroup6B: return "6B";
    case rcGroup7A: return "7A";
    case rcGroup7B: return "7B";
    case rcTMCUserMessage: return "TMC user message";
    case rcTMCTuningInfo: return "TMC tuning info";
    case rcTMCProviderComplete: return "TMC provider complete";
    case rcTMCProvider: return "TMC provider";
    case rcTMCTuningAF: return "TMC tuning AF";
    case rcTMCAFMethod: return "TMC AF method";
    case rcTMCAFList: return "TMC AF list";
    case rcTMCTuning7: return "TMC tuning 7";
    case rcTMCTuning8: return "TMC tuning 8";
    case rcTMCTuning9: return "TMC tuning 9";
    case rcGroup8A: return "8A";
    case rcGroup8B: return "8B";
    case rcGroup9A: return "9A";
    case rcGroup9B: return "9B";
    case rcPTYNComplete: return "PTYN complete";
    case rcPTYNAB: return "PTYN A/B";
    case rcGroup10B: return "10B";
    case rcGroup11A: return "11A";
    case rcGroup11B: return "11B";
    case rcGroup12A: return "12A";
    case rcGroup12B: return "12B";
    case rcGroup13A: return "13A";
    case rcGroup13B: return "13B";
    // Constants ending in _EON get an "EON" prefix, which tells them apart from the same fields of
    // the tuned station.
    case rcPI_EON: return "EON PI";
    case rcPTY_EON: return "EON PTY";
    case rcTP_EON: return "EON TP";
    case rcTA_EON: return "EON TA";
    case rcPIN_EON: return "EON PIN";
    case rcLA_EON: return "EON linkage";
    case rcGroup14A: return "14A";
    case rcPS_EONComplete: return "EON PS complete";
    case rcPS_EON: return "EON PS";
    case rcAFMethod_EON: return "EON AF method";
    case rcAFList_EON: return "EON AF list";
    case rcEONVariant5to9: return "EON mapped frequencies";
    // Constants ending in _15 get a "15B" prefix, which tells the group 15B flags apart from the
    // same flags in other groups.
    case rcTA_15: return "15B TA";
    case rcMS_15: return "15B MS";
    case rcDI_15: return "15B DI";
    case rcPI_15: return "15B PI";
    case rcTP_15: return "15B TP";
    case rcPTY_15: return "15B PTY";
    case rcGroup15A: return "15A";
    case rcRTPlusTag1: return "RT+ tag 1";
    case rcRTPlusTag2: return "RT+ tag 2";
    case rcRTPlusTag1Update: return "RT+ tag 1 text";
    case rcRTPlusTag2Update: return "RT+ tag 2 text";
    case rcRTPlusDropped: return "RT+ dropped";
    case rcNoRDS: return "No RDS";
    // Any id without a case, including negative or unassigned values, yields "?", so each new
    // constant needs its own case here.
    default: return "?";
  }
}

}  // namespace zk::rds
