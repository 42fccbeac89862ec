#pragma once
// A recording of some seconds of the receiver with live going on for half a
// minute after it, then its replay started: the scenario in which a view
// that follows the program's time has to show the recording's time, not
// now. For a host over the receiver chain (the views' tab host).
#include <filesystem>
#include <functional>
#include <string>

#include "support/temp_dir.h"

namespace zk::test {

struct TRecordedReplay {
  double start = 0, end = 0;  // the recording's date-times
  std::string part;           // the recorded file replayed; "" when none was written
  bool playing = false;       // the replay runs
};

// Records 8 s into `file` in dir, runs on live for 30 s, calls `live` (the
// views as live has left them), then opens the recording's part, calls
// `opened` (the views as the opened replay leaves them before it plays: the
// recording's first chunk has been handed on by then) and plays it. Nothing
// is replayed when no part was written.
template <class THost>
TRecordedReplay RecordThenReplay(THost& host, const TempDir& dir, const std::string& file,
                                 const std::function<void()>& live = {},
                                 const std::function<void(const TRecordedReplay&)>& opened = {}) {
  TRecordedReplay r;
  auto& shell = host.Chain().Shell();
  r.start = host.NowDateTime();
  shell.ToggleRecording(dir.str(file));
  host.RunFor(8000);
  shell.ToggleRecording("");
  r.end = host.NowDateTime();
  host.RunFor(30000);
  if (live) live();
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    if (e.path().extension() == ".zrs") r.part = e.path().string();
  if (r.part.empty()) return r;
  shell.ToggleReplay(r.part);
  host.RunFor(500);
  if (opened) opened(r);
  r.playing = shell.PlayReplay();
  return r;
}

}  // namespace zk::test
