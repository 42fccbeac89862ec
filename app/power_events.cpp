/*
 * Answers power events and holds a logind sleep inhibitor over the system D-Bus. The constructor
 * subscribes to PrepareForSleep, whose slot turns the flag into event 4 or 7 for OnPowerEvent.
 * SetDenyPowerEvents takes or drops the inhibitor's file descriptor and sets the deny flag.
 * OnPowerEvent then consults that flag through PowerAnswer.
 */
#include "app/power_events.h"

#include <QDBusMessage>
#include <QDBusReply>

namespace zk::app {

namespace {
const char* kService = "org.freedesktop.login1";
const char* kPath = "/org/freedesktop/login1";
const char* kManager = "org.freedesktop.login1.Manager";
}  // namespace

// Events 7, 8 and 9 are always allowed. Any other event, for example 4 (suspend), gets the refusal
// code only while deny is set, and -1 otherwise.
int PowerAnswer(int event, bool deny) {
  if (event == 7 || event == 8 || event == 9) return -1;
  return deny ? kBroadcastQueryDeny : -1;
}

TPowerEvents::TPowerEvents(QDBusConnection bus, Hooks hooks, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), hooks_(std::move(hooks)) {
  // Without a connected bus nothing is subscribed, so no suspend or resume event arrives from
  // logind.
  if (bus_.isConnected())
    bus_.connect(kService, kPath, kManager, "PrepareForSleep", this, SLOT(prepareForSleep(bool)));
}

void TPowerEvents::SetDenyPowerEvents(bool on) {
  deny_ = on;
  if (!on) {
    lock_ = QDBusUnixFileDescriptor();  // closing our copy ends the lock
    return;
  }
  // An inhibitor that is already held is kept, because calling Inhibit again would return a second
  // descriptor.
  if (lock_.isValid()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kManager, "Inhibit");
  call << QString("sleep") << QString("Zentrik 2") << QString("Measurement in progress") << QString("block");
  // Blocks the caller for at most 3000 ms while waiting for logind's answer.
  const QDBusReply<QDBusUnixFileDescriptor> reply = bus_.call(call, QDBus::Block, 3000);
  if (reply.isValid() && reply.value().isValid()) {
    lock_ = reply.value();
    return;
  }
  // Only the first refusal is logged. refusalLogged_ is never reset here, so later refusals stay
  // silent.
  if (!refusalLogged_ && hooks_.log) {
    refusalLogged_ = true;
    hooks_.log("Power events cannot be denied: " +
               (bus_.isConnected() ? reply.error().message().toStdString() : std::string("no system bus")));
  }
}

void TPowerEvents::OnPowerEvent(int event) {
  if (hooks_.log) hooks_.log("PowerBroadcast:" + std::to_string(event));
  // The disconnect line is logged only when the answer is allow and a receiver connection exists.
  // With deny off every event qualifies; with deny on only 7, 8 and 9 do.
  if (PowerAnswer(event, deny_) == -1 && hooks_.hasConnection && hooks_.hasConnection() && hooks_.log)
    hooks_.log("Disconnect by PowerBroadcast:" + std::to_string(event));
}

}  // namespace zk::app
