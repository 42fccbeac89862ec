#pragma once
// Start with the session: an XDG autostart entry in the user's configuration.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zk::desktop {

// The Exec= value for a command line, quoted by the Desktop Entry rules
// (before the general string escaping).
std::string DesktopExecQuote(const std::vector<std::string>& args);
// Escapes a value for a desktop file line (backslash, newline, tab, return).
std::string DesktopEscapeValue(std::string_view value);

// The entry's file name for a value name: letters, digits, '-', '_' and '.'
// kept, anything else '-', no leading dot, ".desktop" appended. Empty when
// nothing usable is left.
std::string AutostartFileName(std::string_view valueName);

// $XDG_CONFIG_HOME/autostart, or ~/.config/autostart.
std::filesystem::path AutostartFolder();

// The running program's full path.
std::string CurrentExecutablePath();

// Creates (on) or removes (off) the entry that starts exePath with the
// session. An empty value name does nothing. Returns whether the entry is now
// as asked; callers may ignore a failure.
bool SetAutoStart(std::string_view valueName, bool on);
bool SetAutoStart(std::string_view valueName, bool on, const std::string& exePath,
                  const std::filesystem::path& folder);

}  // namespace zk::desktop
