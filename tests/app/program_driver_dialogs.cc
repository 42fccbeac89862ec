// The program driver's dialogs: the task editor as New opens it, and the
// meters' scales in view, the settings dialog's sample meter last.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>

#include "app/actions_form.h"
#include "app/settings/settings_form.h"
#include "program_driver.h"
#include "ui/controls/balloon.h"
#include "ui/smdi/smdi_form.h"

namespace zk::test::program_driver {

// The task editor the button opens (modal: it runs its own loop, so the
// click comes from the event loop and the rest from a timer in it): once
// it shows, OK on the empty entry (its error points at the campaign
// name), then a campaign named and OK again (its error points at the
// task name); once that error shows, what a user finds wrong. Answers
// "done" then; the dialog stays until the next command.
void TDriver::OpenDialog(const std::string& name, QPushButton* button) {
  if (!button) {
    Say("found the sweep could not show " + name + ": no such button");
    Say("done");
    return;
  }
  QTimer::singleShot(0, button, [button] { button->click(); });
  auto* poll = new QTimer(&form_);
  auto started = std::make_shared<QElapsedTimer>();
  auto step = std::make_shared<int>(0);
  started->start();
  QObject::connect(poll, &QTimer::timeout, &form_, [this, poll, name, started, step] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    const auto end = [&](const std::string& why) {
      poll->stop();
      poll->deleteLater();
      if (!why.empty()) Say("found the sweep could not show " + name + ": " + why);
      if (dialog && why.empty()) {
        std::vector<zk::test::TViewRoot> roots{{"dialog " + Text(dialog->windowTitle()), dialog}};
        SettleFrame(*dialog);
        const std::optional<QRect> work =
            dialog->screen() ? std::optional<QRect>(dialog->screen()->availableGeometry()) : std::nullopt;
        for (const std::string& f : zk::test::ViewFaults(roots, {}, work)) Say("found " + f);
        if (const auto t = CutTitle(*dialog)) Say("found " + roots[0].name + ": " + *t);
        if (const std::string f = FrameOutside(*dialog, true); !f.empty())
          Say("found " + roots[0].name + ": " + f);
      }
      dialog_ = dialog;
      if (why.empty()) Say("visited " + name);
      Say("done");
    };
    if (started->elapsed() > 20000) return end("it did not show with the error of its task name");
    if (!dialog || !Exposed(dialog)) return;
    auto* balloon = dialog->findChild<zk::ui::TBalloon*>();
    auto* ok = dialog->findChild<QPushButton*>("btnOk");
    auto* campaign = dialog->findChild<QComboBox*>("cbCampaigns");
    auto* task = dialog->findChild<QWidget*>("edName");
    if (!balloon || !ok || !campaign || !task) return end("it is no task editor with an error balloon");
    const auto showsAt = [&](QWidget* w) { return balloon->AlignControl() == w && Exposed(balloon); };
    if (*step == 0) {
      ok->click();
      ++*step;
    } else if (*step == 1 && showsAt(campaign)) {
      campaign->setEditText("Sweep");
      ok->click();
      ++*step;
    } else if (*step == 2 && showsAt(task)) {
      // The balloon has placed itself and drawn.
      Pause(300);
      end({});
    }
  });
  poll->start(100);
}

// The scale faults of the meters in root, each meter brought into view
// first (a row of meters or the compact view scrolls): "found WHERE: WHAT",
// each once; "checked WHERE" where it found a meter with a scale. With a
// folder for pictures, the screen as it shows the place goes there
// (WHERE.png).
void TDriver::SayScaleFaults(const std::string& where, QWidget* root, std::set<std::string>& said,
                             const std::string& pictures) {
  zk::ui::TLedMatrix32* first = nullptr;
  const auto bringIntoView = [root](QWidget* m) {
    for (QWidget* p = m->parentWidget(); p && p != root->parentWidget(); p = p->parentWidget())
      if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(m, 0, 0);
    QCoreApplication::processEvents();
  };
  for (zk::ui::TLedMatrix32* m : root->findChildren<zk::ui::TLedMatrix32*>()) {
    if (!m->ShowScale() || !m->isVisibleTo(root)) continue;
    if (!first) Say("checked " + where);
    if (!first) first = m;
    bringIntoView(m);
    for (const std::string& f : zk::test::LedScaleGaps(*m->parentWidget()))
      if (said.insert(where + ": " + f).second) Say("found " + where + ": " + f);
  }
  if (!first || pictures.empty()) return;
  // The picture from the first meter on (a row of meters scrolls).
  bringIntoView(first);
  root->window()->repaint();
  QCoreApplication::processEvents();
  QString file = QString::fromStdString(where);
  file.replace("+", " plus ").replace("-", " minus ").replace(QRegularExpression("[^A-Za-z0-9]+"), "_");
  if (QScreen* screen = QGuiApplication::primaryScreen())
    screen->grabWindow(0).save(QString::fromStdString(pictures) + "/" + file + ".png");
}

void TDriver::Scales(const std::string& pictures) {
  std::set<std::string> said;
  QTabWidget* pages = form_.Pages();
  for (int i = 1; i < pages->count(); ++i) {
    if (pages->widget(i)->findChildren<zk::ui::TLedMatrix32*>().isEmpty()) continue;
    pages->setCurrentIndex(i);
    QCoreApplication::processEvents();
    SayScaleFaults("tab " + Text(pages->tabText(i)), pages->widget(i), said, pictures);
  }
  // The windows of the compact view as each layout sizes them.
  auto* actions = form_.findChild<zk::app::TActionsForm*>("ActionsForm");
  QWidget* surface = Surface();
  if (actions && surface) {
    pages->setCurrentIndex(0);
    std::vector<std::pair<std::string, QAction*>> layouts;
    for (QAction* a : actions->LayoutActions()) layouts.emplace_back("layout " + Text(a->text()), a);
    layouts.emplace_back("show all", actions->_ac_ViewAll);
    for (const auto& [name, action] : layouts) {
      action->trigger();
      SettleFrame(form_);
      auto* box = form_.findChild<QScrollArea*>("MainScrollBox");
      for (auto* w : surface->findChildren<zk::ui::TSMDIForm*>(Qt::FindDirectChildrenOnly)) {
        if (w->isHidden() || w->findChildren<zk::ui::TLedMatrix32*>().isEmpty()) continue;
        w->raise();
        if (box) box->ensureWidgetVisible(w, 0, 0);
        SayScaleFaults(name + ": mini " + Text(w->windowTitle()), w, said, pictures);
      }
    }
    if (maximize_) form_.showMaximized();
  }
  // The settings dialog (modal: it runs its own loop, so it opens from a
  // timer and the rest runs from a timer in it).
  if (!actions) {
    Say("done");
    return;
  }
  QTimer::singleShot(0, actions->_ac_Settings, &QAction::trigger);
  auto* poll = new QTimer(&form_);
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  QObject::connect(poll, &QTimer::timeout, &form_, [this, poll, started, said, pictures]() mutable {
    auto* dialog = dynamic_cast<zk::app::TSettingsForm*>(QApplication::activeModalWidget());
    if (!dialog || !Exposed(dialog)) {
      if (started->elapsed() < 20000) return;
      Say("found the settings dialog did not show");
    } else {
      dialog->SetPage(static_cast<int>(zk::app::spSigApp));
      QCoreApplication::processEvents();
      if (auto* list = dialog->findChild<QListWidget*>("lbSignals"))
        for (int r = 0; r < list->count(); ++r) {
          list->setCurrentRow(r);
          SayScaleFaults("settings Signal Appearance " + Text(list->item(r)->text()), dialog, said, pictures);
        }
      dialog->reject();
    }
    poll->stop();
    poll->deleteLater();
    Say("done");
  });
  poll->start(100);
}

}  // namespace zk::test::program_driver
