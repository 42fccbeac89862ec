#pragma once
// What the device information tab shows of the receiver's answers 0-3, as
// sections of key/value lines with their colours, worked out without widgets.
// The tab appends the sections in the order the answers arrive; only the
// device information (answer 0) starts the tree afresh.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/colors.h"
#include "link/zk2_commands.h"
#include "link/zk2_records.h"

namespace zk::views {

struct TInfoRow {
  std::string Key, Value;
  TColor KeyColor = clBlack, ValueColor = clBlack;
};

struct TInfoSection {
  std::string Header;
  std::vector<TInfoRow> Rows;
};

// Section headers the tab looks up again.
inline constexpr const char* kInfoApp1Header = "Application 1";
inline constexpr const char* kInfoApp2Header = "Application 2";
inline constexpr const char* kInfoUserDataHeader = "User Data";

// Key and value texts are kept to this many characters.
inline constexpr size_t kInfoTextMax = 128;
// The device name holds at most this many UTF-16 units (and a terminating 0).
inline constexpr size_t kDeviceNameMax = 127;

// What one answer does to the tab.
struct TInfoAnswerPlan {
  bool ClearTree = false;                    // device information: the tree starts afresh
  std::vector<TInfoSection> Sections;        // appended in this order
  bool DropUserData = false;                 // the stored user data is to be read back:
  bool QueueReadUserData = false;            //   old section out, [0x02] queued
  std::optional<TDeviceUserData> UserData;   // the record received (kept for the next store)
  std::optional<std::u16string> DeviceName;  // for the edit, only from a valid record
  std::vector<std::string> Log;              // lines of the system log
};

// The plan for an answer: codes 0-3 with status 0; a refused store is only
// logged; everything else changes nothing. calValid and cal are the main
// window's verdict on its calibration record and the record itself.
TInfoAnswerPlan PlanInfoAnswer(const TZK2Answer& answer, int32_t calValid, const TDeviceCalibration& cal);

// The three sections of a device information record.
std::vector<TInfoSection> DeviceInfoSections(const TZK2_ANS_INFO& info);
TInfoSection CalibrationSection(int32_t calValid, const TDeviceCalibration& cal);

// The user data record to store: Version 1, LastChange now, the name cut
// to 127 units and zero-terminated, the CRC over UD.
TDeviceUserData MakeUserData(std::u16string_view name, double now);

// "dd-mm-yyyy hh:nn", or kInfoDateNotSet for a record whose date was never
// set (0, the first day of the calendar, or no number at all).
inline constexpr const char* kInfoDateNotSet = "Not Set";
std::string InfoDateText(double dateTime);

}  // namespace zk::views
