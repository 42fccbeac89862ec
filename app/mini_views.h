#pragma once
// The program's mini windows in their slots, beside the tab views
// (tab_views.h). Each window implements the roles it needs itself; a new
// window only adds its factory here.
#include "app/view_factory.h"

namespace zk::app {

// Puts the factories of the landed mini windows into their slots.
void AddMiniViews(TViewFactories& views);

}  // namespace zk::app
