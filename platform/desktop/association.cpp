/*
 * Resolves a file extension to the desktop's handler in three stages. First the extension is
 * matched against the globs2 patterns of each data folder to get a MIME type. Next the type's
 * untranslated comment is read from the shared MIME XML as its display name. Last, the
 * mimeapps.list files and then mimeinfo.cache are searched for the first desktop entry id that
 * exists in an applications folder; that entry's Exec and Name values are unescaped, and the first
 * Exec argument becomes the executable. Every stage walks the folders in XdgPaths order, the
 * user's folders first.
 */
#include "platform/desktop/association.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zk::desktop {

namespace fs = std::filesystem;

namespace {

// Keeps only the absolute entries of a colon-separated list, and an unset or empty value uses the
// fallback list; e.g. "/a::rel:/b" gives /a and /b.
std::vector<fs::path> splitDirs(const char* value, const char* fallback) {
  std::vector<fs::path> out;
  std::string s = value && *value ? value : fallback;
  std::stringstream ss(s);
  std::string item;
  while (std::getline(ss, item, ':'))
    if (!item.empty() && item.front() == '/') out.emplace_back(item);
  return out;
}

// A variable that is set but not absolute is ignored like an unset one; without HOME the subfolder
// is taken under "/".
fs::path homeDir(const char* var, const char* sub) {
  const char* v = std::getenv(var);
  if (v && *v == '/') return v;
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/") / sub;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Strips spaces, tabs and carriage returns at both ends, so a line saved with CRLF endings
// compares equal; an all-blank string becomes empty.
std::string trim(std::string s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Reads key=value lines of one group of a desktop-style file.
std::vector<std::pair<std::string, std::string>> readGroup(const fs::path& file, std::string_view group) {
  std::vector<std::pair<std::string, std::string>> out;
  std::ifstream f(file);
  std::string line;
  bool in = false;
  while (std::getline(f, line)) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      in = line == "[" + std::string(group) + "]";
      continue;
    }
    if (!in) continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    // The split is at the first '=', so "a = b=c" gives key "a" and value "b=c"; duplicate keys
    // are all kept in order.
    out.emplace_back(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
  }
  return out;
}

std::string unescapeValue(std::string_view v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size()) {
      const char n = v[++i];
      // \s, \n, \t and \r become their characters and any other escaped character stands for
      // itself, so a doubled backslash becomes one; a lone backslash at the end is kept.
      out += n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n;
    } else {
      out += v[i];
    }
  }
  return out;
}

std::string xmlText(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    static const std::pair<std::string_view, char> ents[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    bool done = false;
    for (const auto& [e, c] : ents)
      if (s.substr(i, e.size()) == e) {
        out += c;
        i += e.size() - 1;
        done = true;
        break;
      }
    // An ampersand that starts none of the five named entities is copied as is, and numeric
    // character references stay undecoded.
    if (!done) out += '&';
  }
  return out;
}

std::string mimeComment(const std::string& type, const XdgPaths& paths) {
  for (const auto& dir : paths.dataDirs) {
    std::ifstream f(dir / "mime" / (type + ".xml"));
    if (!f) continue;
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string xml = ss.str();
    // The untranslated comment is the one without an xml:lang attribute.
    size_t pos = 0;
    while ((pos = xml.find("<comment", pos)) != std::string::npos) {
      const auto close = xml.find('>', pos);
      if (close == std::string::npos) break;
      const std::string_view tag(xml.data() + pos, close - pos);
      const auto end = xml.find("</comment>", close);
      if (end == std::string::npos) break;
      // The tag text starts at "<comment"; requiring length 8 or a space at index 8 rejects longer
      // element names such as "<commentary".
      if (tag.find("xml:lang") == std::string_view::npos && (tag.size() == 8 || tag[8] == ' '))
        return xmlText(std::string_view(xml).substr(close + 1, end - close - 1));
      // Searching resumes after this closing tag, so translated comments are passed one by one; a
      // file with no untranslated comment falls through to the next data folder.
      pos = end;
    }
  }
  return {};
}

std::vector<std::string> splitList(const std::string& v) {
  std::vector<std::string> out;
  std::stringstream ss(v);
  std::string item;
  while (std::getline(ss, item, ';'))
    if (!trim(item).empty()) out.push_back(trim(item));
  return out;
}

fs::path findDesktopFile(const std::string& id, const XdgPaths& paths) {
  // Refusing a slash or ".." keeps the id naming a file directly inside an applications folder.
  if (id.find('/') != std::string::npos || id.find("..") != std::string::npos) return {};
  for (const auto& dir : paths.dataDirs) {
    std::error_code ec;
    const fs::path p = dir / "applications" / id;
    // The error code keeps a missing or unreadable folder from throwing; the first folder holding
    // the id wins.
    if (fs::is_regular_file(p, ec)) return p;
  }
  return {};
}

fs::path defaultApplication(const std::string& type, const XdgPaths& paths) {
  std::vector<fs::path> lists;
  for (const auto& d : paths.configDirs) lists.push_back(d / "mimeapps.list");
  for (const auto& d : paths.dataDirs) lists.push_back(d / "applications" / "mimeapps.list");
  // Default Applications is searched in every list before Added Associations in any, user config
  // folders first; an id without an existing desktop file falls through to the next id.
  for (const char* group : {"Default Applications", "Added Associations"})
    for (const auto& list : lists)
      for (const auto& [key, value] : readGroup(list, group))
        if (key == type)
          for (const auto& id : splitList(value))
            if (auto p = findDesktopFile(id, paths); !p.empty()) return p;
  // The installed-applications cache is consulted only when no list yields an existing entry.
  for (const auto& d : paths.dataDirs)
    for (const auto& [key, value] : readGroup(d / "applications" / "mimeinfo.cache", "MIME Cache"))
      if (key == type)
        for (const auto& id : splitList(value))
          if (auto p = findDesktopFile(id, paths); !p.empty()) return p;
  return {};
}

}  // namespace

// With HOME=/home/u and no XDG variables set, dataDirs is /home/u/.local/share, /usr/local/share,
// /usr/share and configDirs is /home/u/.config, /etc/xdg.
XdgPaths XdgPaths::fromEnvironment() {
  XdgPaths p;
  p.dataDirs.push_back(homeDir("XDG_DATA_HOME", ".local/share"));
  for (auto& d : splitDirs(std::getenv("XDG_DATA_DIRS"), "/usr/local/share:/usr/share"))
    p.dataDirs.push_back(d);
  p.configDirs.push_back(homeDir("XDG_CONFIG_HOME", ".config"));
  for (auto& d : splitDirs(std::getenv("XDG_CONFIG_DIRS"), "/etc/xdg")) p.configDirs.push_back(d);
  return p;
}

std::vector<std::string> SplitDesktopExec(std::string_view exec) {
  std::vector<std::string> args;
  std::string cur;
  bool have = false, quoted = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    // A doubled % is one literal % even inside quotes; other field codes such as %U are kept as
    // plain text.
    if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {  // a literal %
      cur += '%';
      have = true;
      ++i;
      continue;
    }
    if (quoted) {
      // Inside quotes a backslash takes the next character literally, and spaces stay part of the
      // argument.
      if (c == '\\' && i + 1 < exec.size()) {
        cur += exec[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        cur += c;
      }
    } else if (c == '"') {
      // Setting have here lets an empty quoted "" still produce an empty argument.
      quoted = have = true;
    } else if (c == ' ' || c == '\t') {
      // Runs of spaces or tabs end an argument; e.g. a  "b c" gives the two arguments a and b c.
      if (have) args.push_back(cur);
      cur.clear();
      have = false;
    } else {
      cur += c;
      have = true;
    }
  }
  if (have) args.push_back(cur);
  return args;
}

std::string MimeTypeForExtension(std::string_view extension, const XdgPaths& paths) {
  std::string ext(extension);
  if (!ext.empty() && ext.front() == '.') ext.erase(ext.begin());
  if (ext.empty()) return {};
  const std::string want = "*." + ext;
  std::string best;
  int bestWeight = -1;
  for (const auto& dir : paths.dataDirs) {
    std::ifstream f(dir / "mime" / "globs2");
    std::string line;
    while (std::getline(f, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::vector<std::string> parts;
      std::stringstream ss(line);
      std::string item;
      while (std::getline(ss, item, ':')) parts.push_back(item);
      if (parts.size() < 3) continue;
      const bool caseSensitive = parts.size() > 3 && parts[3].find("cs") != std::string::npos;
      // Without the cs flag, patterns compare case-insensitively, so "*.JPG" matches extension
      // "jpg".
      const bool match = caseSensitive ? parts[2] == want : lower(parts[2]) == lower(want);
      if (!match) continue;
      // A weight field that is not a number counts as 0.
      const int weight = std::atoi(parts[0].c_str());
      // Earlier folders win a tie: the user's own database overrides the system's.
      if (weight > bestWeight) {
        bestWeight = weight;
        best = parts[1];
      }
    }
  }
  return best;
}

TAssoc GetAssociation(std::string_view extension) {
  return GetAssociation(extension, XdgPaths::fromEnvironment());
}

TAssoc GetAssociation(std::string_view extension, const XdgPaths& paths) {
  TAssoc a;
  const std::string type = MimeTypeForExtension(extension, paths);
  if (type.empty()) return a;
  a.FriendlyDoc = mimeComment(type, paths);
  const fs::path app = defaultApplication(type, paths);
  if (app.empty()) return a;
  for (const auto& [key, value] : readGroup(app, "Desktop Entry")) {
    // Only the first Exec and Name count; keys are compared exactly, so localized keys like
    // Name[de] are ignored.
    if (key == "Exec" && a.Cmd.empty()) a.Cmd = unescapeValue(value);
    if (key == "Name" && a.FriendlyApp.empty()) a.FriendlyApp = unescapeValue(value);
  }
  const auto args = SplitDesktopExec(a.Cmd);
  // e.g. Exec=foo --new %U gives the executable "foo".
  if (!args.empty()) a.Exec = args.front();
  return a;
}

}  // namespace zk::desktop
