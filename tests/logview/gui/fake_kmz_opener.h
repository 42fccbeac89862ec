#pragma once
// The globe viewer's association and start as a test tells them.
#include <string>
#include <vector>

#include "logview/gui/kmz_export_command.h"

namespace zk::test {

class FakeKmzOpener final : public logview::IKmzOpener {
 public:
  std::string executable = "/usr/bin/globe";
  int error = 0;  // 0: the start succeeds
  std::vector<std::string> opened;
  std::string Executable() override { return executable; }
  bool Open(const std::string& path, int& errorNumber) override {
    opened.push_back(path);
    errorNumber = error;
    return error == 0;
  }
};

}  // namespace zk::test
