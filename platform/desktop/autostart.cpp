/*
 * Creates or removes an XDG autostart entry for the running program. The value name becomes a
 * restricted file name, and the executable path is first quoted by the Exec= rules and then
 * escaped as a desktop value; that order matters, because the second step doubles the backslashes
 * the first adds. The finished entry is written durably into the user's autostart folder, and
 * turning it off deletes that file.
 */
#include "platform/desktop/autostart.h"

#include <unistd.h>

#include <cstdlib>
#include <span>

#include "core/files.h"

namespace zk::desktop {

namespace fs = std::filesystem;

std::string DesktopExecQuote(const std::vector<std::string>& args) {
  static const std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) out += ' ';
    const std::string& a = args[i];
    // An empty argument or one holding a reserved character is wrapped in double quotes; e.g.
    // /opt/my app becomes "/opt/my app".
    const bool quote = a.empty() || a.find_first_of(reserved) != std::string::npos;
    if (quote) out += '"';
    for (char c : a) {
      if (c == '%') {
        out += "%%";  // a lone % would start a field code
        continue;
      }
      // Inside quotes these four characters get a backslash, which DesktopEscapeValue later
      // doubles, giving the two escaping levels an Exec= value carries.
      if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
      out += c;
    }
    if (quote) out += '"';
  }
  return out;
}

std::string DesktopEscapeValue(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case ' ':
        // Only a space at index 0 becomes \s; later spaces pass through unchanged.
        out += i == 0 ? "\\s" : " ";  // a leading space would be trimmed
        break;
      default:
        if (static_cast<unsigned char>(c) >= 32) out += c;  // other controls cannot be stored
    }
  }
  return out;
}

std::string AutostartFileName(std::string_view valueName) {
  std::string s;
  for (char c : valueName) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.';
    s += ok ? c : '-';
  }
  while (!s.empty() && s.front() == '.') s.erase(s.begin());
  if (s.size() > 200) s.resize(200);
  // A name left with only '-', '_' and '.' (e.g. from "///") yields no file name.
  if (s.find_first_not_of("-_.") == std::string::npos) return {};
  return s + ".desktop";
}

fs::path AutostartFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg == '/') return fs::path(xdg) / "autostart";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/") / ".config" / "autostart";
}

std::string CurrentExecutablePath() {
  std::error_code ec;
  const auto p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

bool SetAutoStart(std::string_view valueName, bool on) {
  return SetAutoStart(valueName, on, CurrentExecutablePath(), AutostartFolder());
}

bool SetAutoStart(std::string_view valueName, bool on, const std::string& exePath, const fs::path& folder) {
  if (valueName.empty()) return false;
  const std::string name = AutostartFileName(valueName);
  if (name.empty()) return false;
  const fs::path file = folder / name;
  std::error_code ec;
  if (!on) {
    // Removing a file that is not there is no error, so switching off an absent entry returns
    // true.
    fs::remove(file, ec);
    return !ec;
  }
  // A relative or empty path is refused, since the entry would be run from an unknown working
  // folder.
  if (exePath.empty() || exePath.front() != '/') return false;
  fs::create_directories(folder, ec);
  if (ec) return false;

  std::string text = "[Desktop Entry]\nType=Application\n";
  text += "Name=" + DesktopEscapeValue(valueName) + "\n";
  text += "Exec=" + DesktopEscapeValue(DesktopExecQuote({exePath})) + "\n";
  text += "Terminal=false\nX-GNOME-Autostart-enabled=true\n";

  // Written beside the entry and renamed, so a session start never reads half a file.
  try {
    WriteFileDurably(file.string(), std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  } catch (const FileError&) {
    // A FileError from the write is reported as false rather than thrown.
    return false;
  }
  return true;
}

}  // namespace zk::desktop
