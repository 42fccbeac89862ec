#pragma once
// The database files the program writes, read back with the engine's own
// command-line tool (isql-fb): an outside reader of our rows, which a test
// holds against what the program showed or meant to store. The engine takes
// one process per file: the reader runs once the program (or the test's own
// module) has closed it, or on a copy.
#include <QString>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zk::test {

inline bool HaveIsql() { return std::system("command -v isql-fb >/dev/null 2>&1") == 0; }

// What the tool prints for the statements run on the database file, its
// errors too; `status`, when given, takes its exit status. The statements go
// through a script beside the file.
inline std::string IsqlOutput(const std::filesystem::path& db, const std::string& statements,
                              int* status = nullptr) {
  const std::filesystem::path script = db.parent_path() / (db.stem().string() + "_read.sql");
  std::ofstream(script) << statements;
  const std::string cmd = "isql-fb -user SYSDBA -q -i '" + script.string() + "' '" + db.string() + "' 2>&1";
  std::string out;
  int rc = -1;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (const size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    rc = ::pclose(p);
  }
  if (status) *status = rc;
  return out;
}

// The rows of a SELECT whose first field is the mark 'row' (the tool's
// other lines are titles, blanks and messages), each as its fields after
// the mark: split at `separator`, or at runs of blanks where it is a blank
// (texts with blanks in them are selected joined by another).
inline std::vector<std::vector<std::string>> MarkedRows(const std::string& output, char separator = ' ') {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::istringstream l(line);
    if (separator == ' ')
      for (std::string f; l >> f;) fields.push_back(f);
    else
      for (std::string f; std::getline(l, f, separator);) fields.push_back(f);
    if (fields.empty()) continue;
    const size_t from = fields[0].find_first_not_of(" \t");
    if (from == std::string::npos || fields[0].substr(from) != "row") continue;
    fields.erase(fields.begin());
    rows.push_back(std::move(fields));
  }
  return rows;
}

// The values of the field of that name in the order printed, under SET LIST
// ON (the tool prints each field of each row as "NAME value", an empty
// value as the name alone).
inline std::vector<std::string> ListedValues(const std::string& output, const std::string& name) {
  std::vector<std::string> values;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    std::istringstream l(line);
    std::string key, value;
    if (!(l >> key) || key != name) continue;
    l >> value;
    values.push_back(value);
  }
  return values;
}

// The system-log texts (change code 256, UTF-16LE) in the order written;
// nothing when isql-fb is not installed. What else the tool says goes to
// standard error.
inline std::optional<std::vector<std::string>> SystemLogTexts(const std::filesystem::path& db) {
  if (!HaveIsql()) return std::nullopt;
  const std::string out =
      IsqlOutput(db,
                 "SET LIST ON;\nSELECT CAST(DCDATA AS VARCHAR(4000) CHARACTER SET OCTETS) AS T FROM CHANGES "
                 "WHERE DCID = 256 ORDER BY ID;\n");
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line.rfind("T ", 0) != 0) std::fprintf(stderr, "isql-fb: %s\n", line.c_str());
  std::vector<std::string> texts;
  for (const std::string& value : ListedValues(out, "T")) {
    std::string hex;
    for (char c : value)
      if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
    std::u16string u;
    for (size_t i = 0; i + 3 < hex.size(); i += 4) {
      const int lo = std::stoi(hex.substr(i, 2), nullptr, 16);
      const int hi = std::stoi(hex.substr(i + 2, 2), nullptr, 16);
      u.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    texts.push_back(QString::fromStdU16String(u).toStdString());
  }
  return texts;
}

}  // namespace zk::test
