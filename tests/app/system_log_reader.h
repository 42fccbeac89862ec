/*
 * Reads the texts stored under change code 256 in a database file by running the isql-fb tool on a
 * generated SQL script and decoding what it prints. HaveIsql asks the shell whether the tool can
 * be found, and SystemLogTexts calls it first. SystemLogTexts writes read_log.sql next to the
 * database, reads isql-fb's output through a pipe, keeps only the lines of column T and turns
 * their hex bytes into UTF-8 strings, in ID order.
 */
#pragma once
// Reads the system-log texts (change code 256, UTF-16LE) of a database file
// with the engine's own command-line tool, an outside reader of our rows.
#include <QString>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zk::test {

inline bool HaveIsql() { return std::system("command -v isql-fb >/dev/null 2>&1") == 0; }

// Nothing when isql-fb is not installed.
inline std::optional<std::vector<std::string>> SystemLogTexts(const std::filesystem::path& db) {
  if (!HaveIsql()) return std::nullopt;
  const std::filesystem::path script = db.parent_path() / "read_log.sql";
  if (FILE* f = std::fopen(script.c_str(), "w")) {
    std::fputs(
        "SET LIST ON;\nSELECT CAST(DCDATA AS VARCHAR(4000) CHARACTER SET OCTETS) AS T FROM CHANGES "
        "WHERE DCID = 256 ORDER BY ID;\n",
        f);
    std::fclose(f);
  }
  const std::string cmd = "isql-fb -user SYSDBA -q -i '" + script.string() + "' '" + db.string() + "' 2>&1";
  std::vector<std::string> out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char line[20000];
  while (std::fgets(line, sizeof line, p)) {
    std::string s(line);
    // With SET LIST ON each value prints as a line starting with its column name T; any other
    // non-blank line is echoed to stderr as a tool message.
    if (s.rfind("T ", 0) != 0) {
      if (!s.empty() && s != "\n") std::fprintf(stderr, "isql-fb: %s", s.c_str());
      continue;
    }
    // Dropping every non-hex character removes the separating spaces and the newline and leaves
    // only the byte digits.
    std::string hex = s.substr(1);
    std::string clean;
    for (char c : hex)
      if (std::isxdigit(static_cast<unsigned char>(c))) clean += c;
    std::u16string u;
    // Each group of four hex digits is one UTF-16LE unit with the low byte first, so "4100" gives
    // 0x0041; a trailing group of fewer than four digits is dropped.
    for (size_t i = 0; i + 3 < clean.size(); i += 4) {
      const int lo = std::stoi(clean.substr(i, 2), nullptr, 16);
      const int hi = std::stoi(clean.substr(i + 2, 2), nullptr, 16);
      u.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    out.push_back(QString::fromStdU16String(u).toStdString());
  }
  ::pclose(p);
  return out;
}

}  // namespace zk::test
