#pragma once
// Qt's warnings, caught while a check runs: a normal run prints none.
#include <QString>
#include <QtGlobal>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zk::test {

// Qt's warnings (and worse) while it lives; debug and info messages pass.
class TQtMessages {
 public:
  TQtMessages() {
    Take();
    previous_ = qInstallMessageHandler(&TQtMessages::handler);
  }
  ~TQtMessages() { qInstallMessageHandler(previous_); }
  TQtMessages(const TQtMessages&) = delete;
  TQtMessages& operator=(const TQtMessages&) = delete;
  std::vector<std::string> Take() {
    std::lock_guard lk(mutex());
    return std::exchange(store(), {});
  }

 private:
  static void handler(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    std::lock_guard lk(mutex());
    store().push_back(text.toStdString());
  }
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::string>& store() {
    static std::vector<std::string> s;
    return s;
  }
  QtMessageHandler previous_ = nullptr;
};

}  // namespace zk::test
