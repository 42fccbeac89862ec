#pragma once
// What the band comparison's list shows of its bands' names where a name is
// wider than its room: the part that tells it from the others. Scans saved
// on one day share a long start ("BandScan_16122025_..."), so an ellipsis at
// the end would make them all read alike.
#include <QString>
#include <QStringList>
#include <functional>

namespace zk::views {

// The texts for names, each at most room wide by width: a name that fits
// shows whole; otherwise, where it shares a start with another name, what
// follows that start (from the beginning of the word in which they part)
// stays, after as much of the name's own start as fits and an ellipsis, and
// is cut at its end only where even that does not fit; a name that shares
// no start is elided in the middle.
QStringList BandNamesShown(const QStringList& names, int room, const std::function<int(const QString&)>& width);

}  // namespace zk::views
