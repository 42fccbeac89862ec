#include "app/layout_shell.h"

#include "ui/control_walk.h"
#include "ui/controls/control_helpers.h"
#include "ui/image_list.h"
#include "ui/smdi/smdi_form.h"

namespace zk::app {

TLayoutShell::TLayoutShell(db::ICustomDataBaseModule& db, Options options)
    : opt_(std::move(options)), store_(db, opt_.log), mgr_(std::make_unique<TLayoutManager>()) {}

TLayoutShell::~TLayoutShell() = default;

void TLayoutShell::Init(const QByteArray& builtIn) {
  if (!mgr_) mgr_ = std::make_unique<TLayoutManager>();
  store_.Connect(*mgr_);
  mgr_->OnLControlAdd = [this](TLControl* lc) { controlAdded(lc); };
  store_.Load(*mgr_, builtIn);
}

void TLayoutShell::RegisterWindows(QWidget* mainWindow, const std::function<ui::TSMDIForm*(TViewSlot)>& miniOf) {
  if (!mgr_) return;
  if (mainWindow) {
    main_ = std::make_unique<TMainLayoutWindow>(mainWindow);
    mgr_->AddLControl(main_.get(), kLTypeMainWindow);
  }
  for (const TMiniCreation& c : kMiniCreationOrder) {
    ui::TSMDIForm* f = miniOf ? miniOf(c.slot) : nullptr;
    if (!f) continue;
    minis_.push_back(std::make_unique<TMiniLayoutWindow>(f));
    mgr_->AddLControl(minis_.back().get(), c.layoutId);
  }
}

void TLayoutShell::controlAdded(TLControl* lc) {
  auto* w = dynamic_cast<TMiniLayoutWindow*>(lc->Control);
  ui::TSMDIForm* f = w ? w->Form() : nullptr;
  if (!f) return;
  if (opt_.surface && f->parentWidget() != opt_.surface) f->setParent(opt_.surface);
  if (opt_.panelButtons) f->setImages(opt_.panelButtons);
  // The window stays usable (it can be moved and closed); what is inside
  // waits for the device.
  ui::EnableControls(f, false, false);
  if (opt_.buttonGlyphs)
    ui::ForEachControl(f, [this](QWidget* c) { ui::SetupButtonImages(c, *opt_.buttonGlyphs); });
}

TCustomLayout* TLayoutShell::current() const {
  return mgr_ ? mgr_->FindLayoutByLTYPE(kLTypeCurrentLayout) : nullptr;
}

bool TLayoutShell::HasCurrentLayout() { return current() != nullptr; }

void TLayoutShell::UpdateCurrentLayout() {
  TCustomLayout* c = current();
  if (!c) return;
  // A current layout that was never taken from the screen (the first start
  // copies the default one, centred) is made for no screen in particular:
  // the window opens whole on this one. One that was taken comes back as the
  // user left it, with its title bar on the screen.
  const bool fromScreen = c->X != -1 && c->Y != -1;
  mgr_->UpdateLayout(c, fromScreen ? TWindowFit::kTitleBar : TWindowFit::kWholeFrame);
}

void TLayoutShell::CollectCurrentLayout() {
  if (TCustomLayout* c = current()) mgr_->CollectLayout(c);
}

void TLayoutShell::CleanUp() {
  if (!mgr_) return;
  mgr_->WriteLayouts();
  mgr_.reset();
  minis_.clear();
  main_.reset();
}

}  // namespace zk::app
