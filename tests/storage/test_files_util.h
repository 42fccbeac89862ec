#pragma once
// Outside readers for the file tests: Python scripts run on our files
// (with zk::test::RunPython).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/python_runner.h"

namespace zk::files::testing {

inline void writeText(const std::filesystem::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary);
  f << text;
}

inline std::string hexOf(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string h;
  for (unsigned char c : s) {
    h += d[c >> 4];
    h += d[c & 15];
  }
  return h;
}

// Reads CSV files (arguments: path, delimiter, path, delimiter, ...) with
// Python's csv module and prints each row as one line of hex-encoded UTF-8
// fields separated by blanks ("-" for an empty field), and "#" after each
// file. Fails on a byte-order mark.
inline const char* kCsvReader = R"PY(
import csv, sys
args = sys.argv[1:]
for path, delim in zip(args[0::2], args[1::2]):
    raw = open(path, 'rb').read()
    if raw.startswith(b'\xef\xbb\xbf'):
        sys.exit(3)
    with open(path, newline='', encoding='utf-8') as f:
        for row in csv.reader(f, delimiter=delim, strict=True):
            print(' '.join(v.encode('utf-8').hex() or '-' for v in row))
    print('#')
)PY";

// Decodes .grp and .cgn files (the arguments) with zlib and struct, from
// the format only.
inline const char* kDataFileReader = R"PY(
import struct, sys, zlib
def load(path):
    raw = open(path, 'rb').read()
    n = 0
    while n < len(raw) and raw[n] not in (0, 0x78):
        n += 1
    sig = raw[:n]
    body = zlib.decompress(raw[n:])
    assert body[:n] == sig, 'inner signature'
    count, = struct.unpack_from('<I', body, n)
    pos, recs = n + 4, []
    for _ in range(count):
        rid, size = struct.unpack_from('<ii', body, pos)
        pos += 8
        recs.append((rid, body[pos:pos + size]))
        pos += size
    assert pos == len(body), 'trailing bytes'
    return sig.decode('ascii'), recs
def text(b):
    s = b.decode('utf-16-le')
    return s[:s.index('\0')]
for path in sys.argv[1:]:
    sig, recs = load(path)
    print(sig, len(recs))
    for rid, d in recs:
        if sig == 'ZKGROUP3':
            dtm, freq = struct.unpack_from('<qi', d, 0)
            err = d[12 + 7]
            blocks = struct.unpack_from('<4H', d, 12 + 8)
            print(rid, len(d), dtm, freq, err, ' '.join('%04X' % b for b in blocks))
        else:
            dtm, = struct.unpack_from('<q', d, 0)
            lat, = struct.unpack_from('<Q', d, 9)
            lon, = struct.unpack_from('<Q', d, 18)
            cname, cident = text(d[26:538]), text(d[538:1050])
            ctype = d[1050]
            tname = text(d[1051:1563])
            tfreq, tobs, = struct.unpack_from('<ii', d, 1563)
            tsw = d[1571]
            tswfrom, level, buff, clid, n = struct.unpack_from('<idiii', d, 1572)
            assert len(d) == 1600 + n
            print(rid, len(d), dtm, lat, lon, cname.encode('utf-8').hex(), cident, ctype, tname, tfreq, tobs,
                  tsw, tswfrom, level, buff, clid, n, d[1600:].hex())
)PY";

// The same lines built from expected rows.
inline std::string csvRowsAsHex(const std::vector<std::vector<std::string>>& rows) {
  std::string out;
  for (const auto& r : rows) {
    for (size_t i = 0; i < r.size(); ++i) {
      if (i) out += ' ';
      out += r[i].empty() ? "-" : hexOf(r[i]);
    }
    out += '\n';
  }
  return out + "#\n";
}

// Splits the CSV reader's output back into files of rows of fields.
inline std::vector<std::vector<std::vector<std::string>>> parseCsvDump(const std::string& out) {
  std::vector<std::vector<std::vector<std::string>>> files(1);
  size_t pos = 0;
  while (pos < out.size()) {
    size_t nl = out.find('\n', pos);
    if (nl == std::string::npos) nl = out.size();
    const std::string line = out.substr(pos, nl - pos);
    pos = nl + 1;
    if (line == "#") {
      files.emplace_back();
      continue;
    }
    std::vector<std::string> row;
    size_t p = 0;
    while (p < line.size()) {
      size_t sp = line.find(' ', p);
      if (sp == std::string::npos) sp = line.size();
      const std::string h = line.substr(p, sp - p);
      std::string v;
      if (h != "-")
        for (size_t i = 0; i + 1 < h.size(); i += 2) v += char(std::stoi(h.substr(i, 2), nullptr, 16));
      row.push_back(v);
      p = sp + 1;
    }
    files.back().push_back(row);
  }
  files.pop_back();  // nothing follows the last "#"
  return files;
}

}  // namespace zk::files::testing
