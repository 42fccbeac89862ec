#include "app/program.h"

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <iostream>

#include "app/logo.h"
#include "app/main_form.h"
#include "app/mini_views.h"
#include "app/shell_texts.h"
#include "app/splash.h"
#include "app/tab_views.h"
#include "core/thread_name.h"
#include "core/version_config.h"
#include "platform/desktop/single_instance.h"
#include "storage/db/data_folder.h"
#include "ui/frames/form_life.h"

namespace zk::app {

namespace {

// SIGTERM and SIGINT close the main window as its close button does, so a
// logout still runs the shutdown and loses no log. They are blocked in every
// thread and read from a signalfd by the event loop: a handler running on a
// database engine's thread in the middle of its work is what this avoids.
sigset_t TerminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

void BlockTerminationSignals() {
  const sigset_t set = TerminationSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

namespace {

void SetFirebirdLock() {
  // Firebird's lock files must go to a folder this user may write.
  if (std::getenv("FIREBIRD_LOCK")) return;
  const std::filesystem::path dir = desktop::InstanceFolder("zk2-firebird");
  std::error_code ec;
  std::filesystem::create_directories(dir / "firebird", ec);
  ::setenv("FIREBIRD_LOCK", (dir / "firebird").c_str(), 0);
}

}  // namespace

int RunProgram(QApplication& app, const TProgramOptions& options) {
  // From here on a termination request is read by the event loop: it closes
  // the main window once there is one, and before that ends whatever dialog
  // or loop runs.
  BlockTerminationSignals();
  const sigset_t termSet = TerminationSignals();
  const int sigFd = ::signalfd(-1, &termSet, SFD_NONBLOCK | SFD_CLOEXEC);
  struct SigFdCloser {
    int fd;
    ~SigFdCloser() {
      if (fd >= 0) ::close(fd);
    }
  } sigFdCloser{sigFd};
  TMainForm* live = nullptr;
  std::unique_ptr<QSocketNotifier> sigNotifier;
  if (sigFd >= 0) {
    sigNotifier = std::make_unique<QSocketNotifier>(sigFd, QSocketNotifier::Read);
    QObject::connect(sigNotifier.get(), &QSocketNotifier::activated, &app, [&] {
      signalfd_siginfo info;
      while (::read(sigFd, &info, sizeof info) == sizeof info) {
      }
      if (live)
        live->close();
      else
        QCoreApplication::exit(1);
    });
  }

  desktop::TSingleInstance instance(kInstanceName, options.instanceFolder);
  switch (instance.Acquire()) {
    case desktop::TSingleInstance::Result::OtherRunning:
      return 0;
    case desktop::TSingleInstance::Result::Failed:
      std::cerr << "Zentrik 2: " << instance.Error() << '\n';
      QMessageBox::critical(nullptr, "Zentrik 2", QString::fromStdString(instance.Error()));
      return 2;
    case desktop::TSingleInstance::Result::First:
      break;
  }
  QApplication::setApplicationName("ZK2");
  QApplication::setApplicationVersion(ZK_VERSION_TEXT);
  QApplication::setQuitOnLastWindowClosed(false);
  SetCurrentThreadName("Main Thread");
  SetFirebirdLock();

  auto splash = std::make_unique<TSplash>();
  splash->CreateSplash(AboutPicture());
  splash->SetText("Starting...");
  splash->SetY(240);
  splash->AddBottomLabel(QString("Software Version: %1.%2.%3.%4 x64")
                             .arg(ZK_VERSION_MAJOR)
                             .arg(ZK_VERSION_MINOR)
                             .arg(ZK_VERSION_PATCH)
                             .arg(ZK_VERSION_BUILD),
                         300);
  splash->ShowSplash();

  TMainFormOptions mo;
  mo.dataFolder = options.dataFolder.empty() ? db::DefaultDataFolder() : options.dataFolder;
  mo.splash = splash.get();
  mo.trace = options.trace;
  AddTabViews(mo.views);
  AddMiniViews(mo.views);
  ui::FormPtr<TMainForm> form;
  try {
    form.reset(ui::makeForm<TMainForm>(std::move(mo)));
  } catch (const std::exception& e) {
    // What could not be started has been cleaned up; say why and end.
    splash->HideSplash(0);
    std::cerr << "Zentrik 2: " << e.what() << '\n';
    QMessageBox::critical(nullptr, "Zentrik 2", QString::fromUtf8(e.what()));
    return 1;
  }
  live = form.get();

  QSocketNotifier activations(instance.ListenFd(), QSocketNotifier::Read);
  QObject::connect(&activations, &QSocketNotifier::activated, form.get(), [&] {
    const int n = instance.TakeActivations();
    for (int i = 0; i < n; ++i) {
      std::cerr << "Activated by another copy\n";
      form->OnOtherInstance();
    }
  });

  bool closed = false;
  auto quitOnHide = [&] {
    if (!closed && !form->isVisible() && !form->isMinimized()) {
      closed = true;
      QApplication::quit();
    }
  };
  form->OnOtherInstance();
  form->PostInit();
  splash->HideSplash(0);
  if (options.started) options.started(*form);
  QObject::connect(&app, &QApplication::lastWindowClosed, &app, [&] { quitOnHide(); });
  // A close that was accepted hides the window: that ends the loop.
  struct CloseWatch : QObject {
    std::function<void()> fn;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Hide)
        QMetaObject::invokeMethod(
            this, [f = fn] { f(); }, Qt::QueuedConnection);
      return false;
    }
  } watch;
  watch.fn = quitOnHide;
  form->installEventFilter(&watch);
  if (!form->Compatible()) QTimer::singleShot(0, &app, [&] { quitOnHide(); });

  const int rc = app.exec();
  form->removeEventFilter(&watch);
  form->hide();
  live = nullptr;
  form.reset();  // CleanUp shows the splash for the shutdown's texts
  splash.reset();
  sigNotifier.reset();
  return rc;
}

}  // namespace zk::app
