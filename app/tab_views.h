#pragma once
// The program's tab views in their slots. Each view implements the roles it
// needs itself (ui/frames/view_roles.h); a new view only adds its factory here.
#include "app/view_factory.h"

namespace zk::app {

// Puts the factories of the landed tab views into their slots.
void AddTabViews(TViewFactories& views);

}  // namespace zk::app
