#pragma once
// What the debug panel lists of the measured signals: one row pair per
// signal history (its sample counts, and its deviation histogram when it has
// one) and the counters of views that keep no history of that kind. Whoever
// owns a signal joins it here and leaves before the signal goes; the rows come
// out in the panel's fixed order of groups, and within a group in the order
// of joining. Plain C++, GUI thread only.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zk {

class TCustomSignalHistory;

using TDebugRows = std::vector<std::pair<std::string, std::string>>;

// The panel's order: the graphs' signals, the MPX deviation signals, the
// band scan's histories, the FFT, the oscilloscope, the stereo-quality counters.
enum class TDebugGroup { Graphs, MPX, BandScan, FFT, Scope, StereoQuality };

// name.SAMPLES: "Raw=%d, Min=%d, Max=%d, Avg=%d, Reduc=%d, Smth=%d, Unused=%d";
// name.DEV.SAMPLES: the histogram's count, only when the history has one.
void AddHistoryRows(TDebugRows& rows, const std::string& name, const TCustomSignalHistory& history);

class TDebugSignals {
 public:
  using RowsFn = std::function<void(TDebugRows& rows)>;

  // A history under a name; it must stay until Leave.
  int Join(TDebugGroup group, std::string name, const TCustomSignalHistory* history);
  // Rows of their own kind (counters, or a list of signals that changes).
  int Join(TDebugGroup group, RowsFn rows);
  void Leave(int id);
  size_t Count() const { return entries_.size(); }

  TDebugRows Rows() const;

 private:
  struct Entry {
    int id;
    TDebugGroup group;
    RowsFn rows;
  };
  std::vector<Entry> entries_;
  int next_ = 1;
};

}  // namespace zk
