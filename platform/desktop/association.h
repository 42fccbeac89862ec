#pragma once
// The desktop's association of a file extension, looked up in the shared MIME
// database and the default-application lists (XDG base folders).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zk::desktop {

// Each field is empty when the desktop has no answer.
struct TAssoc {
  std::string Cmd;          // the handler's command line (Exec= of its desktop entry)
  std::string Exec;         // the handler's executable
  std::string FriendlyDoc;  // the document type's display name
  std::string FriendlyApp;  // the handler's display name
};

struct XdgPaths {
  std::vector<std::filesystem::path> dataDirs;    // most important first: XDG_DATA_HOME, XDG_DATA_DIRS
  std::vector<std::filesystem::path> configDirs;  // XDG_CONFIG_HOME, XDG_CONFIG_DIRS
  static XdgPaths fromEnvironment();
};

// The MIME type registered for extension (with or without the dot), or "".
std::string MimeTypeForExtension(std::string_view extension, const XdgPaths& paths);

TAssoc GetAssociation(std::string_view extension);
TAssoc GetAssociation(std::string_view extension, const XdgPaths& paths);

// Splits an Exec= value into arguments by the Desktop Entry quoting rules.
std::vector<std::string> SplitDesktopExec(std::string_view exec);

}  // namespace zk::desktop
