/*
 * Turns the receiver's answers 0-3 into widget-free plans for the tab. PlanInfoAnswer filters each
 * answer by opcode and status, then picks a case. Device information is decoded, logged in hex and
 * built into the General section and the two application sections. Calibration shows the main
 * window's verdict. User data is decoded and checked, and its record and name are handed back. A
 * confirmed store asks for the user data section to be dropped and read again. MakeUserData builds
 * the record the tab stores, and InfoDateText formats the dates both records carry.
 */
#include "views/tabs/info/info_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/datetime.h"

namespace zk::views {

namespace {

// PlanInfoAnswer relies on these being 0 to 3, so that one test "Opcode > kAnswerUserStored"
// rejects every other answer.
constexpr uint32_t kAnswerDeviceInfo = 0, kAnswerCalibration = 1, kAnswerUserData = 2, kAnswerUserStored = 3;

// Precision 4 zero-pads to at least four digits, e.g. 0x1A gives "001A"; a uint16_t never needs
// more than four.
std::string hex4(uint16_t v) {
  char b[8];
  std::snprintf(b, sizeof b, "%.4X", v);
  return b;
}

// Zero-pads to eight digits, e.g. 0xABC gives "00000ABC", so two of them joined give a fixed
// 16-digit CPU UID.
std::string hex8(uint32_t v) {
  char b[12];
  std::snprintf(b, sizeof b, "%.8X", v);
  return b;
}

// Keys are always black; only the value colour varies, red for calibration faults.
TInfoRow row(std::string key, std::string value, TColor valueColor = clBlack) {
  return {std::move(key), std::move(value), clBlack, valueColor};
}

TInfoSection appSection(const char* header, const std::string& fw, uint16_t readCrc, uint16_t calcCrc,
                        uint16_t seqKey, uint16_t seqMask) {
  return {header,
          {row("FW", fw), row("Read CRC", hex4(readCrc)), row("Calc CRC", hex4(calcCrc)),
           row("Seq Key", hex4(seqKey)), row("Seq Mask", hex4(seqMask))}};
}

// The record goes into the plan before the CRC and version checks, so even a faulty record is kept
// for the next store; the device name is set only once both checks pass. The name is scanned for
// its terminator over at most 128 units, then cut to kDeviceNameMax: with no zero at all, n is 128
// and 127 units are kept.
TInfoSection userDataSection(std::span<const uint8_t> data, TInfoAnswerPlan& plan) {
  TInfoSection s{kInfoUserDataHeader, {}};
  const auto ud = TDeviceUserData::FromBytes(data);
  if (!ud) {
    s.Rows.push_back(row("Not Available", ""));
    return s;
  }
  plan.UserData = *ud;
  if (ud->CRC != ud->ComputeCRC()) {
    s.Rows.push_back(row("CRC", "Wrong CRC - " + hex4(ud->CRC)));
    return s;
  }
  if (ud->Version != 1) {
    s.Rows.push_back(row("Version", "Wrong Version"));
    return s;
  }
  s.Rows.push_back(row("Version", "1"));
  s.Rows.push_back(row("Last Modified", InfoDateText(ud->UD.LastChange)));
  s.Rows.push_back(row("CRC", hex4(ud->CRC)));
  const char16_t* name = ud->UD.DeviceName;
  const size_t n = std::find(name, name + 128, u'\0') - name;
  plan.DeviceName = std::u16string(name, std::min(n, kDeviceNameMax));
  return s;
}

}  // namespace

std::string InfoDateText(double dateTime) {
  // A device leaves the date 0 until someone stores the record: that reads
  // as 30-12-1899, a date the record never had.
  if (dateTime == 0.0 || !std::isfinite(dateTime)) return kInfoDateNotSet;
  return FormatDateTime("dd-mm-yyyy hh:nn", dateTime, FormatSettings{});
}

// A Mode other than 'A' or 'B' gives no "Current Mode" row at all. The application headers are the
// shared constants, so the tab can recognise them.
std::vector<TInfoSection> DeviceInfoSections(const TZK2_ANS_INFO& info) {
  TInfoSection general{"General", {}};
  if (info.Mode == 'A') general.Rows.push_back(row("Current Mode", "Application"));
  if (info.Mode == 'B') general.Rows.push_back(row("Current Mode", "Bootloader"));
  general.Rows.push_back(row("Serial", info.SerialText()));
  general.Rows.push_back(row("CPU UID", hex8(info.UID_HI) + hex8(info.UID_LO)));
  general.Rows.push_back(row("Bootloader FW", info.BootFirmwareText()));
  return {general,
          appSection(kInfoApp1Header, info.AppFirmware1Text(), info.Read_CRC1, info.Calc_CRC1, info.Seq_Key1,
                     info.Seq_Mask1),
          appSection(kInfoApp2Header, info.AppFirmware2Text(), info.Read_CRC2, info.Calc_CRC2, info.Seq_Key2,
                     info.Seq_Mask2)};
}

// calValid 1 means a wrong version and 2 a wrong CRC, both in red. With 0, a Version of -1 means
// the default calibration is in use. Any other calValid gives the header with no rows.
TInfoSection CalibrationSection(int32_t calValid, const TDeviceCalibration& cal) {
  TInfoSection s{"Calibration", {}};
  if (calValid == 1) {
    s.Rows.push_back(row("Version", "Wrong Version", clRed));
  } else if (calValid == 2) {
    s.Rows.push_back(row("CRC", "Wrong CRC - " + hex4(cal.CRC), clRed));
  } else if (calValid == 0) {
    if (cal.Version == -1) {
      s.Rows.push_back(row("Fallback to", "DEFAULT", clRed));
    } else {
      s.Rows.push_back(row("Version", std::to_string(cal.Version)));
      s.Rows.push_back(row("Last Modified", InfoDateText(cal.Cal.LastChange)));
      s.Rows.push_back(row("CRC", hex4(cal.CRC)));
    }
  }
  return s;
}

TInfoAnswerPlan PlanInfoAnswer(const TZK2Answer& a, int32_t calValid, const TDeviceCalibration& cal) {
  TInfoAnswerPlan plan;
  // The empty plan changes nothing on the tab.
  if (a.Opcode > kAnswerUserStored) return plan;
  if (a.Status != kZK2StatusOk) {
    // A refused store leaves the shown record as it is; the user learns why from the log.
    if (a.Opcode == kAnswerUserStored)
      plan.Log.push_back("Store User Data failed, status " + std::to_string(a.Status));
    return plan;
  }
  switch (a.Opcode) {
    case kAnswerDeviceInfo: {
      const auto info = TZK2_ANS_INFO::FromBytes(a.Data);
      if (!info) {
        plan.Log.push_back("Device Info: answer of " + std::to_string(a.Data.size()) + " bytes ignored");
        return plan;
      }
      std::string text = "Device Info: ";
      char b[4];
      // Each byte is written as two hex digits and a blank, so b holds those three characters and
      // the terminator; only the first kSize bytes are logged.
      for (size_t i = 0; i < TZK2_ANS_INFO::kSize; ++i) {
        std::snprintf(b, sizeof b, "%.2X ", a.Data[i]);
        text += b;
      }
      plan.Log.push_back(std::move(text));
      // Only the device information clears the tree, so the sections that follow are appended
      // under it.
      plan.ClearTree = true;
      plan.Sections = DeviceInfoSections(*info);
      break;
    }
    case kAnswerCalibration:
      plan.Sections.push_back(CalibrationSection(calValid, cal));
      break;
    case kAnswerUserData:
      plan.Sections.push_back(userDataSection(a.Data, plan));
      break;
    case kAnswerUserStored:
      // A successful store is confirmed by reading the record back; the old section goes first so
      // that two sections never stand side by side.
      plan.DropUserData = true;
      plan.QueueReadUserData = true;
      break;
  }
  return plan;
}

TDeviceUserData MakeUserData(std::u16string_view name, double now) {
  // Value-initialised, so the name units after the terminator and any other fields are zero and
  // the CRC is repeatable.
  TDeviceUserData d{};
  d.Version = 1;
  d.UD.LastChange = now;
  const size_t n = std::min(name.size(), kDeviceNameMax);
  std::copy_n(name.begin(), n, d.UD.DeviceName);
  d.UD.DeviceName[n] = u'\0';
  // The CRC is computed last, after every field is set; changing a field afterwards would leave it
  // wrong.
  d.CRC = d.ComputeCRC();
  return d;
}

}  // namespace zk::views
