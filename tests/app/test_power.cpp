/*
 * Tests how power events are answered and handled, against a private D-Bus session that has
 * python3-dbusmock's logind template on it. MockLogind starts dbus-daemon, reads its address, and
 * then starts the mock on that bus. ListInhibitors reads the mock's inhibitor list back, and
 * Settle runs the Qt event loop so that signals reach TPowerEvents. The D-Bus test is skipped when
 * either tool is missing, and the last test uses a bus path that does not exist so that taking the
 * inhibitor fails.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/power_events.h"
#include "support/qt_app.h"
#include "support/temp_dir.h"

namespace {

using namespace zk::app;

// Events 7, 8 and 9 answer -1 even when denying. Events 4 and 0 get kBroadcastQueryDeny, but only
// when the deny flag is set.
TEST(PowerEvents, AnswersByEventAndSetting) {
  struct Case {
    int event;
    bool deny;
    int answer;
  };
  const Case cases[] = {{7, true, -1},
                        {8, true, -1},
                        {9, true, -1},
                        {4, true, kBroadcastQueryDeny},
                        {0, true, kBroadcastQueryDeny},
                        {4, false, -1},
                        {7, false, -1}};
  // Streaming the event and the flag shows which row failed.
  for (const Case& c : cases) EXPECT_EQ(PowerAnswer(c.event, c.deny), c.answer) << c.event << c.deny;
}

// A private bus with logind's stand-in on it: dbus-daemon and python3-dbusmock's logind template.
struct MockLogind {
  // Holds the file that the daemon's address is written into.
  zk::test::TempDir dir;
  // -1 means not started, so the destructor skips that process.
  pid_t daemon = -1, mock = -1;
  QString address;

  MockLogind() {
    const std::string addrFile = dir.str("address");
    daemon = ::fork();
    if (daemon == 0) {
      // The child's stdout goes to the address file, because --print-address=1 writes the address
      // to descriptor 1. _exit(127) stops a failed exec from running on as a copy of the test.
      std::freopen(addrFile.c_str(), "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Polls at most 100 times at 20 ms, about 2 s, until the file has a line. trimmed() drops its
    // newline.
    for (int i = 0; i < 100 && address.isEmpty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (FILE* f = std::fopen(addrFile.c_str(), "r")) {
        char buf[512] = {};
        if (std::fgets(buf, sizeof buf, f)) address = QString::fromUtf8(buf).trimmed();
        std::fclose(f);
      }
    }
    // Without an address no mock is started, and ready() then fails.
    if (address.isEmpty()) return;
    mock = ::fork();
    if (mock == 0) {
      ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8().constData(), 1);
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      ::execl("/usr/bin/python3", "python3", "-m", "dbusmock", "--template", "logind",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  // The mock is stopped before the daemon it is connected to. waitpid reaps each child.
  ~MockLogind() {
    for (pid_t p : {mock, daemon})
      if (p > 0) {
        ::kill(p, SIGTERM);
        ::waitpid(p, nullptr, 0);
      }
  }
  QDBusConnection bus(const QString& name) const { return QDBusConnection::connectToBus(address, name); }
  // Waits up to 150 × 20 ms, about 3 s, for org.freedesktop.login1 to appear on the bus.
  bool ready() const {
    QDBusConnection b = bus("zk-test-probe");
    for (int i = 0; i < 150; ++i) {
      if (b.isConnected() && b.interface()->isServiceRegistered("org.freedesktop.login1")) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
};

using Inhibitor = std::tuple<QString, QString, QString, QString, uint, uint>;

// Decodes logind's array of (what, who, why, mode, uid, pid) structures. An error reply or a reply
// with no arguments yields an empty list.
std::vector<Inhibitor> ListInhibitors(QDBusConnection bus) {
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                                     "org.freedesktop.login1.Manager", "ListInhibitors");
  const QDBusMessage reply = bus.call(call);
  std::vector<Inhibitor> out;
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return out;
  const QDBusArgument arg = reply.arguments().at(0).value<QDBusArgument>();
  arg.beginArray();
  while (!arg.atEnd()) {
    Inhibitor i;
    arg.beginStructure();
    arg >> std::get<0>(i) >> std::get<1>(i) >> std::get<2>(i) >> std::get<3>(i) >> std::get<4>(i) >>
        std::get<5>(i);
    arg.endStructure();
    out.push_back(i);
  }
  arg.endArray();
  return out;
}

// D-Bus signals are delivered through the Qt event loop, so the events are pumped for ms
// milliseconds, in 10 ms slices.
void Settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST(PowerEvents, InhibitorHeldWhileDeniedAndPrepareForSleepLogged) {
  // A Qt application has to exist before the D-Bus connections are made.
  zk::test::qtApp();
  if (std::system("command -v dbus-daemon >/dev/null 2>&1") != 0 ||
      std::system("/usr/bin/python3 -c 'import dbusmock' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "dbus-daemon or python3-dbusmock is not installed";
  MockLogind logind;
  ASSERT_TRUE(logind.ready());
  std::vector<std::string> log;
  bool connected = true;
  // The first callback collects the log lines. The second reports the connection state as
  // `connected`.
  TPowerEvents power(logind.bus("zk-test-app"),
                     {[&](const std::string& t) { log.push_back(t); }, [&] { return connected; }});
  QDBusConnection probe = logind.bus("zk-test-list");

  EXPECT_TRUE(ListInhibitors(probe).empty());
  power.SetDenyPowerEvents(true);
  EXPECT_TRUE(power.Inhibiting());
  const auto held = ListInhibitors(probe);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(std::get<0>(held[0]), "sleep");
  EXPECT_EQ(std::get<1>(held[0]), "Zentrik 2");
  EXPECT_EQ(std::get<3>(held[0]), "block");
  power.SetDenyPowerEvents(true);  // still one
  EXPECT_EQ(ListInhibitors(probe).size(), 1u);

  // A suspend while denied: logged, no disconnect.
  QDBusMessage suspend = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                                        "org.freedesktop.DBus.Mock", "EmitSignal");
  // The mock's EmitSignal takes the interface, the signal name, the signature "b" and the
  // arguments. true announces a suspend, which is logged as event 4.
  suspend << QString("org.freedesktop.login1.Manager") << QString("PrepareForSleep") << QString("b")
          << QVariant::fromValue(QVariantList{QVariant::fromValue(QDBusVariant(true))});
  // Asserting a normal reply makes sure the mock accepted the call before the log is checked.
  ASSERT_EQ(probe.call(suspend).type(), QDBusMessage::ReplyMessage);
  Settle(300);
  EXPECT_EQ(log, (std::vector<std::string>{"PowerBroadcast:4"}));

  // Turning deny off releases the inhibitor, which the list shows after the bus has settled.
  power.SetDenyPowerEvents(false);
  Settle(300);
  EXPECT_TRUE(ListInhibitors(probe).empty());

  // Resume, and a suspend that is allowed: both say that the connection goes.
  log.clear();
  QDBusMessage resume = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                                       "org.freedesktop.DBus.Mock", "EmitSignal");
  resume << QString("org.freedesktop.login1.Manager") << QString("PrepareForSleep") << QString("b")
         << QVariant::fromValue(QVariantList{QVariant::fromValue(QDBusVariant(false))});
  // PrepareForSleep(false) is the resume, event 7. With deny now off, both the resume and the next
  // suspend log a disconnect after their event.
  probe.call(resume);
  probe.call(suspend);
  Settle(300);
  EXPECT_EQ(log, (std::vector<std::string>{"PowerBroadcast:7", "Disconnect by PowerBroadcast:7",
                                           "PowerBroadcast:4", "Disconnect by PowerBroadcast:4"}));
}

TEST(PowerEvents, ARefusedInhibitorIsLoggedOnce) {
  zk::test::qtApp();
  std::vector<std::string> log;
  // A bus that is not there.
  TPowerEvents power(QDBusConnection::connectToBus("unix:path=/nonexistent/zk-bus", "zk-test-none"),
                     {[&](const std::string& t) { log.push_back(t); }, [] { return false; }});
  // Taking the inhibitor fails on the missing bus. Asking three times still logs the refusal only
  // once, and rfind(..., 0) == 0 checks that the log line starts with that text.
  power.SetDenyPowerEvents(true);
  power.SetDenyPowerEvents(false);
  power.SetDenyPowerEvents(true);
  EXPECT_FALSE(power.Inhibiting());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("Power events cannot be denied", 0), 0u);
  power.OnPowerEvent(4);  // denied, but nothing held: still only logged
  EXPECT_EQ(log.back(), "PowerBroadcast:4");
}

}  // namespace
