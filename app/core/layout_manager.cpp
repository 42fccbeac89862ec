/*
 * Keeps the window layouts as a tree of TCustomLayout records owned by a TLayoutManager, and moves
 * them between database rows, XML and live windows. The manager owns every layout in one flat
 * list, while parent and child pointers inside the layouts form the tree. Detach gives up
 * ownership without deleting, and a layout's destructor unhooks it from its children, its parent
 * and its manager. LoadLayouts fills the manager from stored rows, overlays the built-in XML, then
 * builds the current layout from the default one. UpdateLayout pushes a layout onto the registered
 * windows, CollectLayout reads them back, and WriteLayouts hands each layout to OnLayoutAdd with
 * its parent ID or position filled in.
 */
#include "app/core/layout_manager.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "data/settings/xml_values.h"

namespace zk {

namespace {

// A whole decimal number (or "$" and hexadecimal digits), else def.
int32_t LayoutIntDef(const std::string& text, int32_t def) {
  std::string_view s = text;
  bool neg = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (!s.empty() && s[0] == '$') {
    base = 16;
    s.remove_prefix(1);
  }
  // A lone sign or "$", or an empty text, gives def.
  if (s.empty()) return def;
  int64_t v = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  // Trailing characters reject the whole text, so "12x" gives def rather than 12.
  if (ec != std::errc() || p != s.data() + s.size()) return def;
  if (neg) v = -v;
  // Values up to UINT32_MAX are accepted and wrapped into int32 bits. Example: "$80000000" gives
  // INT32_MIN, and "$FFFFFFFF" gives -1.
  if (v < INT32_MIN || v > static_cast<int64_t>(UINT32_MAX)) return def;
  return static_cast<int32_t>(static_cast<uint32_t>(v));  // flags may use the top bit
}

// Reads one attribute when present; true when it was there.
bool ReadLayoutAttribute(const QDomElement& e, std::string_view name, std::string& out) {
  const TXMLReadResult r = ReadXMLAttribute(e, name, TXMLValueKind::xvkText, 0, 0, out);
  return !r.contains(TXMLReadFlag::xrfMissing);
}

}  // namespace

bool SameLayoutName(std::string_view a, std::string_view b) {
  // The comparison is a Unicode case-insensitive comparison on QString, so names differing only in
  // letter case count as the same.
  return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
             .compare(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive) == 0;
}

// ---- TCustomLayout ----

TCustomLayout::TCustomLayout(int32_t id, TLayoutManager* owner, DateTime now) : ID(id), DTC(now) {
  // SetOwner goes through the manager's AddLayout, which sets owner_ and takes ownership of this
  // layout.
  if (owner) SetOwner(owner);
}

TCustomLayout::~TCustomLayout() {
  // Children only lose their parent pointer here; they stay owned by the manager.
  for (TCustomLayout* c : children_) c->parent_ = nullptr;
  children_.clear();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    parent_ = nullptr;
  }
  // Removes this layout from the manager's list without a second delete, because Detach releases
  // the unique_ptr first.
  if (owner_) owner_->Detach(this);
}

void TCustomLayout::SetOwner(TLayoutManager* owner) {
  if (owner == owner_) return;
  if (owner_) owner_->Detach(this);
  if (owner) owner->AddLayout(this);
}

void TCustomLayout::SetParent(TCustomLayout* parent) {
  if (parent == parent_) return;
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    parent_ = nullptr;
  }
  // AddChild sets parent_. If it refuses (a cycle, or this layout itself), the layout stays
  // without a parent.
  if (parent) parent->AddChild(this);
}

void TCustomLayout::AddChild(TCustomLayout* child) {
  if (!child || child == this) return;
  // A layout never becomes a child of its own child (a damaged row could ask
  // for that): the tree has two levels and no cycles.
  for (TCustomLayout* p = parent_; p; p = p->parent_)
    if (p == child) return;
  if (child->parent_ != this) {
    // Leaves the old parent first, so that a layout is never listed under two parents.
    if (child->parent_) child->SetParent(nullptr);
    child->parent_ = this;
  }
  if (std::find(children_.begin(), children_.end(), child) == children_.end()) children_.push_back(child);
  // Children stay ordered by SubPos, and the stable sort keeps insertion order among equal values.
  Sort();
}

void TCustomLayout::RemoveChild(TCustomLayout* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  children_.erase(it);
  child->parent_ = nullptr;
}

void TCustomLayout::Sort() {
  std::stable_sort(children_.begin(), children_.end(),
                   [](const TCustomLayout* a, const TCustomLayout* b) { return a->SubPos < b->SubPos; });
}

TCustomLayout* TCustomLayout::FindLayoutByLTYPE(int32_t type) const {
  for (TCustomLayout* c : children_)
    if (c->LTYPE == type) return c;
  return nullptr;
}

TCustomLayout* TCustomLayout::GetLayout(int index) const {
  if (index < 0 || index >= LayoutCount()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

void TCustomLayout::Assign(const TCustomLayout& src) {
  if (&src == this) return;
  PID = src.PID;
  LTYPE = src.LTYPE;
  DTC = src.DTC;
  DTM = src.DTM;
  X = src.X;
  Y = src.Y;
  Width = src.Width;
  Height = src.Height;
  SubPos = src.SubPos;
  Flags = src.Flags;
  Name = src.Name;
  // The copy keeps its own ID and owner. When the copied PID names a managed layout, this one is
  // moved under it. A PID of 0 or below leaves the current parent alone.
  if (owner_ && PID > 0)
    if (TCustomLayout* p = owner_->FindLayoutByID(PID); p && p != this) p->AddChild(this);
}

void TCustomLayout::Assign(const db::TLayoutRecord& row) {
  PID = row.PID;
  LTYPE = row.LTYPE;
  DTC = row.DTC;
  DTM = row.DTM;
  X = row.X;
  Y = row.Y;
  Width = row.WIDTH;
  Height = row.HEIGHT;
  SubPos = row.SUBPOS;
  Flags = row.FLAGS;
  Name = row.LAYOUTNAME;
  if (owner_ && PID > 0)
    if (TCustomLayout* p = owner_->FindLayoutByID(PID); p && p != this) p->AddChild(this);
}

void TCustomLayout::AssignTo(db::TLayoutRecord& row) const {
  row.ID = ID;
  row.PID = PID;
  row.LTYPE = LTYPE;
  row.DTC = DTC;
  row.DTM = DTM;
  row.X = X;
  row.Y = Y;
  row.WIDTH = Width;
  row.HEIGHT = Height;
  row.SUBPOS = SubPos;
  row.FLAGS = Flags;
  row.LAYOUTNAME = Name;
}

void TCustomLayout::AssignChildren(const TCustomLayout& src) {
  if (&src == this) return;
  // mine->Assign(*s) copies s's PID and may attach the copy under the layout that ID names,
  // possibly src itself, which changes src's child list during the loop.
  const std::vector<TCustomLayout*> sources = src.children_;  // the loop re-sorts
  for (const TCustomLayout* s : sources) {
    // Children are matched by type, so an existing child of the same type is overwritten instead
    // of duplicated.
    TCustomLayout* mine = FindLayoutByLTYPE(s->LTYPE);
    if (!mine) {
      mine = owner_ ? owner_->AddLayout(-1) : nullptr;
      // Stops copying at the first child that has no matching child here when this layout has no
      // manager.
      if (!mine) return;  // without a manager nothing could own the copy
    }
    mine->Assign(*s);
    mine->AssignChildren(*s);
    AddChild(mine);
  }
}

void TCustomLayout::LoadFromXML(const QDomElement& element) {
  std::string v;
  // Only attributes that are present overwrite fields. Sizes and positions fall back to -1 when
  // the text is not a number, and the other numbers fall back to 0.
  if (ReadLayoutAttribute(element, "LID", v)) LTYPE = LayoutIntDef(v, 0);
  if (ReadLayoutAttribute(element, "X", v)) X = LayoutIntDef(v, -1);
  if (ReadLayoutAttribute(element, "Y", v)) Y = LayoutIntDef(v, -1);
  if (ReadLayoutAttribute(element, "W", v)) Width = LayoutIntDef(v, -1);
  if (ReadLayoutAttribute(element, "H", v)) Height = LayoutIntDef(v, -1);
  if (ReadLayoutAttribute(element, "Z", v)) SubPos = LayoutIntDef(v, 0);
  if (ReadLayoutAttribute(element, "F", v)) Flags = static_cast<uint32_t>(LayoutIntDef(v, 0));
  if (ReadLayoutAttribute(element, "Title", v)) Name = v;
  for (const QDomElement& e : GetXMLNodes(element, {"Layout"})) {
    // A child element without LID is ignored. One with LID updates the child of that type, or a
    // new layout made through the manager.
    if (!e.hasAttribute(QStringLiteral("LID"))) continue;
    std::string lid;
    ReadLayoutAttribute(e, "LID", lid);
    TCustomLayout* child = FindLayoutByLTYPE(LayoutIntDef(lid, 0));
    if (!child) {
      if (!owner_) continue;
      child = owner_->AddLayout(-1);
    }
    child->LoadFromXML(e);
    AddChild(child);
  }
}

// ---- TLayoutManager ----

TLayoutManager::~TLayoutManager() { Clear(); }

void TLayoutManager::Clear() {
  // Moving the list out and clearing owner_ first means each destructor sees no manager and does
  // not call Detach on a list that is being destroyed.
  std::vector<std::unique_ptr<TCustomLayout>> all = std::move(layouts_);
  layouts_.clear();
  for (auto& l : all) l->owner_ = nullptr;
  all.clear();
  controls_.clear();
}

TCustomLayout* TLayoutManager::AddLayout(int32_t id) {
  // Only non-negative IDs are reused. Each call with -1 makes a new layout, because FindLayoutByID
  // never matches a negative ID.
  if (id >= 0)
    if (TCustomLayout* l = FindLayoutByID(id)) return l;
  auto* l = new TCustomLayout(id);
  AddLayout(l);
  return l;
}

void TLayoutManager::AddLayout(TCustomLayout* layout) {
  if (!layout || layout->owner_ == this) return;
  // Taking the layout from another manager first keeps it owned by exactly one list.
  if (layout->owner_) layout->owner_->Detach(layout);
  layout->owner_ = this;
  layouts_.emplace_back(layout);
}

void TLayoutManager::Detach(TCustomLayout* layout) {
  for (auto it = layouts_.begin(); it != layouts_.end(); ++it) {
    if (it->get() == layout) {
      // release() stops the unique_ptr from deleting; the caller now owns the layout.
      it->release();
      layouts_.erase(it);
      break;
    }
  }
  layout->owner_ = nullptr;
}

void TLayoutManager::RemoveLayout(TCustomLayout* layout) {
  if (layout && layout->owner_ == this) Detach(layout);
}

void TLayoutManager::FreeLayout(TCustomLayout* layout) {
  Detach(layout);
  // The destructor finds owner_ already cleared, so it only unhooks the layout from its parent and
  // children.
  delete layout;
}

TCustomLayout* TLayoutManager::FindLayoutByID(int32_t id) const {
  if (id < 0) return nullptr;
  for (const auto& l : layouts_)
    if (l->ID == id) return l.get();
  return nullptr;
}

TCustomLayout* TLayoutManager::FindLayoutByLTYPE(int32_t type) const {
  for (const auto& l : layouts_)
    if (l->LTYPE == type) return l.get();
  return nullptr;
}

TCustomLayout* TLayoutManager::FindLayoutByName(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (const auto& l : layouts_)
    if (SameLayoutName(l->Name, name)) return l.get();
  return nullptr;
}

TCustomLayout* TLayoutManager::GetLayout(int index) const {
  if (index < 0 || index >= LayoutCount()) return nullptr;
  return layouts_[static_cast<size_t>(index)].get();
}

TLControl* TLayoutManager::AddLControl(ILayoutWindow* control, int32_t type) {
  TLControl* rec = FindLCByControl(control);
  if (!rec) rec = FindLCByLTYPE(type);
  if (!rec) {
    controls_.push_back(std::make_unique<TLControl>(TLControl{type, control}));
    rec = controls_.back().get();
  }
  if (OnLControlAdd) OnLControlAdd(rec);
  return rec;
}

TLControl* TLayoutManager::FindLCByControl(const ILayoutWindow* control) const {
  if (!control) return nullptr;
  for (const auto& c : controls_)
    if (c->Control == control) return c.get();
  return nullptr;
}

TLControl* TLayoutManager::FindLCByLTYPE(int32_t type) const {
  for (const auto& c : controls_)
    if (c->LTYPE == type) return c.get();
  return nullptr;
}

TLControl* TLayoutManager::GetLC(int index) const {
  if (index < 0 || index >= LCCount()) return nullptr;
  return controls_[static_cast<size_t>(index)].get();
}

void TLayoutManager::DelLayout(TCustomLayout* layout) {
  if (!layout || layout->owner_ != this) return;
  // The children are copied because RemoveChild changes the list being walked. Each child is
  // reported to OnLayoutDel before it is freed. The child's own children are not freed; they stay
  // in the manager without a parent.
  const std::vector<TCustomLayout*> children = layout->children_;
  for (TCustomLayout* c : children) {
    layout->RemoveChild(c);
    if (OnLayoutDel) OnLayoutDel(c);
    if (c->owner_ == this) FreeLayout(c);
  }
  if (layout->parent_) layout->parent_->RemoveChild(layout);
  if (OnLayoutDel) OnLayoutDel(layout);
  FreeLayout(layout);
}

void TLayoutManager::UpdateLayout(TCustomLayout* layout, TWindowFit fit) {
  if (!layout) return;
  if (TLControl* main = FindLCByLTYPE(kLTypeMainWindow); main && main->Control) {
    ILayoutWindow& w = *main->Control;
    const bool maximized = (layout->Flags & kLayoutMaximized) != 0;
    if (w.IsForm()) w.SetMaximized(maximized);
    if (!maximized) {
      // A size of -1 asks for the minimum, as any size below it does.
      TMainPlacement p;
      p.client = {layout->X, layout->Y, layout->Width == -1 ? -1 : layout->Width - kLayoutFrameWidth,
                  layout->Height == -1 ? -1 : layout->Height - kLayoutFrameHeight};
      p.centreX = layout->X == -1;
      p.centreY = layout->Y == -1;
      p.fit = fit;
      w.PlaceClient(p);
    }
  }
  const std::vector<TCustomLayout*> children = layout->children_;
  for (const TCustomLayout* c : children) {
    TLControl* lc = FindLCByLTYPE(c->LTYPE);
    if (!lc || !lc->Control || c->LTYPE == kLTypeMainWindow) continue;
    ILayoutWindow& w = *lc->Control;
    w.SetVisible((c->Flags & kLayoutVisible) != 0);
    // Width -1 means the window's minimum. 0 and other negative values leave the window's current
    // width alone.
    if (c->Width == -1)
      w.SetWidth(w.MinWidth());
    else if (c->Width > 0)
      w.SetWidth(c->Width);
    if (c->Height == -1)
      w.SetHeight(w.MinHeight());
    else if (c->Height > 0)
      w.SetHeight(c->Height);
    // -1 puts the window at the edge, other negative values keep its position.
    if (c->X == -1)
      w.SetLeft(0);
    else if (c->X >= 0)
      w.SetLeft(c->X);
    if (c->Y == -1)
      w.SetTop(0);
    else if (c->Y >= 0)
      w.SetTop(c->Y);
    if (w.IsMiniWindow()) {
      w.SetAllowMove((c->Flags & kLayoutAllowMove) != 0);
      w.SetAllowSize((c->Flags & kLayoutAllowSize) != 0);
      // The caption is set and the window activated only when the layout carries a name.
      if (!c->Name.empty()) {
        w.SetCaption(c->Name);
        w.Activate();
      }
    }
  }
}

void TLayoutManager::CollectLayout(TCustomLayout* layout) {
  if (!layout) return;
  if (TLControl* main = FindLCByLTYPE(kLTypeMainWindow); main && main->Control) {
    const ILayoutWindow& w = *main->Control;
    if (w.IsForm() && w.Maximized()) {
      layout->Flags |= kLayoutMaximized;
      // A maximized layout stores -1 for all four values, so UpdateLayout later only maximizes.
      layout->X = layout->Y = layout->Width = layout->Height = -1;
    } else {
      layout->Flags &= ~kLayoutMaximized;
      const TLayoutRect b = w.Bounds();
      layout->X = b.x;
      layout->Y = b.y;
      // The frame is added back to the client size, matching the subtraction in UpdateLayout so
      // that the two round-trip.
      layout->Width = w.ClientWidth() + kLayoutFrameWidth;
      layout->Height = w.ClientHeight() + kLayoutFrameHeight;
    }
  }
  for (TCustomLayout* c : layout->children_) {
    TLControl* lc = FindLCByLTYPE(c->LTYPE);
    if (!lc || !lc->Control || c->LTYPE == kLTypeMainWindow) continue;
    const ILayoutWindow& w = *lc->Control;
    const TLayoutRect b = w.Bounds();
    c->Width = b.width;
    c->Height = b.height;
    c->X = b.x;
    c->Y = b.y;
    uint32_t f = c->Flags;
    f = w.Visible() ? (f | kLayoutVisible) : (f & ~kLayoutVisible);
    if (w.IsMiniWindow()) {
      c->Name = w.Caption();
      f = w.AllowMove() ? (f | kLayoutAllowMove) : (f & ~kLayoutAllowMove);
      f = w.AllowSize() ? (f | kLayoutAllowSize) : (f & ~kLayoutAllowSize);
      // Taking the stack index as SubPos lets the Sort below order the children by stacking.
      c->SubPos = w.StackIndex();
    }
    c->Flags = f;
  }
  layout->Sort();
}

void TLayoutManager::WriteLayouts() {
  for (size_t i = 0; i < layouts_.size(); ++i) {
    TCustomLayout* l = layouts_[i].get();
    // Children get their parent's ID as PID. Top-level layouts get their index in the manager's
    // list as SubPos, so SubPos follows that list.
    if (l->parent_)
      l->PID = l->parent_->ID;
    else
      l->SubPos = static_cast<int32_t>(i);
    if (OnLayoutAdd) OnLayoutAdd(l);
  }
}

void TLayoutManager::LoadFromXML(const QDomDocument& doc, std::string_view rootName) {
  const QString want = QString::fromUtf8(rootName.data(), static_cast<qsizetype>(rootName.size()));
  QDomElement root;
  for (QDomNode n = doc.firstChild(); !n.isNull(); n = n.nextSibling()) {
    if (n.isElement() && n.nodeName() == want) {
      root = n.toElement();
      break;
    }
  }
  if (root.isNull()) return;
  std::string version;
  // Only a document whose root element has version 1 is read. Any other version, or a missing
  // root, leaves the manager unchanged.
  if (!ReadLayoutAttribute(root, "version", version) || LayoutIntDef(version, 0) != 1) return;
  for (const QDomElement& e : GetXMLNodes(root, {"Layout"})) {
    if (!e.hasAttribute(QStringLiteral("LID"))) continue;
    std::string lid;
    ReadLayoutAttribute(e, "LID", lid);
    // Matching is by type across all managed layouts, so built-in attributes overwrite the values
    // from stored rows of the same type wherever they are given.
    TCustomLayout* l = FindLayoutByLTYPE(LayoutIntDef(lid, 0));
    if (!l) l = AddLayout(-1);
    l->LoadFromXML(e);
  }
}

QByteArray BuiltInLayoutsXML() {
  QFile f(QStringLiteral(":/zk/layouts/XML_LAYOUTS"));
  // An empty result makes LoadLayouts skip the built-in layouts.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

TCustomLayout* LoadLayouts(TLayoutManager& mgr, const std::vector<const db::TLayoutRecord*>& rows,
                           const QByteArray& builtIn, DateTime now) {
  for (const db::TLayoutRecord* row : rows) {
    if (!row) continue;
    // Rows reuse the layout with the same ID when there is one. Assign attaches a row to its
    // parent only when the parent's row came earlier.
    TCustomLayout* l = mgr.AddLayout(row->ID);
    l->Assign(*row);
  }
  // Passes the stored layouts to OnLayoutAdd with their PIDs and top-level SubPos before the
  // built-in XML adds or changes any.
  mgr.WriteLayouts();
  if (!builtIn.isEmpty()) {
    QDomDocument doc;
    if (doc.setContent(builtIn)) mgr.LoadFromXML(doc, kLayoutsRootName);
  }
  TCustomLayout* def = nullptr;
  // The default is the first layout in the manager's list that carries kLayoutDefault. Without
  // one, the current layout keeps its initial geometry and has no children.
  for (int i = 0; i < mgr.LayoutCount() && !def; ++i)
    if (mgr.GetLayout(i)->Flags & kLayoutDefault) def = mgr.GetLayout(i);
  TCustomLayout* current = mgr.FindLayoutByLTYPE(kLTypeCurrentLayout);
  if (!current) {
    // Passing the manager makes it the owner, so the new layout is freed with the manager.
    current = new TCustomLayout(-1, &mgr, now);
    current->LTYPE = kLTypeCurrentLayout;
    current->Flags = kLayoutAllowMove | kLayoutAllowSize;
    current->Name = std::string(kCurrentLayoutName);
    if (def) {
      current->X = def->X;
      current->Y = def->Y;
      current->Width = def->Width;
      current->Height = def->Height;
      // Copies the default's children as new layouts owned by the manager, matched by type.
      current->AssignChildren(*def);
    }
  }
  // The second pass also reports the layouts from the XML and the current layout, with their PIDs
  // and positions updated.
  mgr.WriteLayouts();
  return current;
}

}  // namespace zk
