#pragma once
// The session's power events over logind (D-Bus): Linux asks no program
// whether it may suspend, so refusing is holding a "sleep" inhibitor lock
// while the setting asks for it; PrepareForSleep tells the program that a
// suspend starts (true) or ended (false).
#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <functional>
#include <string>

namespace zk::app {

// The answer to a power event: -1 (allow) for the resume and battery events
// 7, 8 and 9, else the refusal when power events are denied.
inline constexpr int kBroadcastQueryDeny = 0x424D5144;
int PowerAnswer(int event, bool deny);

// The event numbers logind's PrepareForSleep stands for.
inline constexpr int kPowerSuspend = 4;
inline constexpr int kPowerResume = 7;

class TPowerEvents : public QObject {
  Q_OBJECT

 public:
  struct Hooks {
    std::function<void(const std::string&)> log;  // the system log
    std::function<bool()> hasConnection;          // a receiver connection exists
  };

  TPowerEvents(QDBusConnection bus, Hooks hooks, QObject* parent = nullptr);

  // Holds the sleep inhibitor while on; a refused inhibitor is logged once.
  void SetDenyPowerEvents(bool on);
  bool Inhibiting() const { return lock_.isValid(); }
  bool Deny() const { return deny_; }

  // One power event (PrepareForSleep's, or a test's).
  void OnPowerEvent(int event);

 private Q_SLOTS:
  void prepareForSleep(bool start) { OnPowerEvent(start ? kPowerSuspend : kPowerResume); }

 private:
  QDBusConnection bus_;
  Hooks hooks_;
  bool deny_ = false;
  bool refusalLogged_ = false;
  QDBusUnixFileDescriptor lock_;
};

}  // namespace zk::app
