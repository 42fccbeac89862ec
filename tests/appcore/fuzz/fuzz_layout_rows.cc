// Stored layout rows with arbitrary IDs, parents, types and flags (a damaged
// or edited list 5), then the built-in layouts, applying, collecting, writing
// and deleting. Every layout stays in a tree of parents without cycles, and
// a parent is written before its children.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "app/core/layout_actions.h"
#include "app/core/layout_manager.h"

namespace {

int32_t FuzzSmall(const uint8_t* p) { return static_cast<int8_t>(p[0]) % 40; }

bool Acyclic(const zk::TCustomLayout* l) {
  int depth = 0;
  for (const zk::TCustomLayout* p = l->Parent(); p; p = p->Parent())
    if (++depth > 1000 || p == l) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zk;
  using namespace zk::app;
  std::vector<zk::db::TLayoutRecord> rows;
  for (size_t i = 0; i + 6 <= size && rows.size() < 200; i += 6) {
    zk::db::TLayoutRecord r;
    r.ID = FuzzSmall(data + i);
    r.PID = FuzzSmall(data + i + 1);
    r.LTYPE = FuzzSmall(data + i + 2) - 2;
    r.SUBPOS = FuzzSmall(data + i + 3);
    r.FLAGS = data[i + 4];
    r.X = r.WIDTH = FuzzSmall(data + i + 5) * 10;
    r.LAYOUTNAME = std::string(1, static_cast<char>('A' + data[i + 5] % 4));
    rows.push_back(r);
  }
  std::vector<const zk::db::TLayoutRecord*> ptrs;
  for (const auto& r : rows) ptrs.push_back(&r);

  TLayoutManager mgr;
  int next = 100;
  std::map<const TCustomLayout*, int> written;
  mgr.OnLayoutAdd = [&](TCustomLayout* l) {
    if (l->Parent() && !written.count(l->Parent()) && l->Parent()->ID < 0) std::abort();
    if (l->ID < 0) l->ID = next++;
    written[l] = l->ID;
  };
  static const QByteArray builtIn = BuiltInLayoutsXML();
  TCustomLayout* current = LoadLayouts(mgr, ptrs, size % 2 ? builtIn : QByteArray(), 1.0);
  if (!current) std::abort();
  for (int i = 0; i < mgr.LayoutCount(); ++i)
    if (!Acyclic(mgr.GetLayout(i))) std::abort();
  mgr.UpdateLayout(current);
  mgr.CollectLayout(current);
  MatchScreenLayout(mgr, {0, 0, 1280, 1024});
  if (size > 0 && mgr.LayoutCount() > 0) {
    TCustomLayout* victim = mgr.GetLayout(data[0] % mgr.LayoutCount());
    written.clear();
    mgr.DelLayout(victim);
    mgr.WriteLayouts();
  }
  return 0;
}
