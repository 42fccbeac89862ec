/*
 * Keeps presets in regions and regions in a manager; each list owns its items through unique_ptr
 * and is sorted by SubPos. The manager remembers the selected region and the registered buttons,
 * "More" lists and region selectors, and after most changes rebuilds their contents from the
 * selected region. While it fills controls, the FillGuard counter is raised so that the adapters'
 * change callbacks are ignored. The editing calls (SavePreset, DelPreset, SaveRegion, DelRegion)
 * fire the manager's events; AddRegion, AddPreset, Assign and LoadFromXML do not. The XML exchange
 * writes through a stream writer and reads from a parsed DOM document, merging by region name and
 * preset frequency.
 */
#include "data/settings/presets.h"

#include <QString>

#include <algorithm>
#include <cstdint>

#include "core/delphi_format.h"
#include "data/settings/value_text.h"
#include "data/settings/xml_values.h"

namespace zk {

namespace {

// QString::fromStdString reads the bytes as UTF-8.
QString qs(const std::string& s) { return QString::fromStdString(s); }

// The caption of a button whose slot holds no preset in the selected region.
const char* const kNoPreset = "---.--";
// Item 0 of every "More" list; no preset stands behind it, so index 0 means nothing is chosen.
const char* const kMoreItem = "More";

// Fills controls without reacting to their change notifications.
struct FillGuard {
  int& depth;
  // A counter, not a flag: guards nest (fillSelector calls SetSelectedRegion and refreshControls,
  // each taking its own guard), and filling_ returns to 0 only when the outermost one ends.
  explicit FillGuard(int& d) : depth(d) { ++depth; }
  ~FillGuard() { --depth; }
};

}  // namespace

// ---- TPreset ----

void TPreset::SaveToXML(QXmlStreamWriter& w) const {
  // The stream writer accepts attributes only right after the element is opened, so they follow in
  // this fixed order; the preset's database ID is not written.
  w.writeEmptyElement("Preset");
  w.writeAttribute("PName", qs(Name));
  w.writeAttribute("Freq", QString::number(Freq));
  w.writeAttribute("Pos", QString::number(SubPos));
}

std::string PresetText(const TPreset& preset, std::string_view format, char decimalSeparator) {
  // Freq is in kHz, so 98500 becomes "98.50" and 104000 becomes "104.00", with the given decimal
  // separator; the width 3 does not reach 6 characters, so the padding below right-aligns "98.50"
  // as " 98.50".
  std::string freq = DelphiFormat("%3.2f", {preset.Freq / 1000.0}, decimalSeparator);
  if (freq.size() < 6) freq.insert(0, 6 - freq.size(), ' ');
  // The padded frequency is argument 0 and the name is argument 1 of the caller's format.
  return DelphiFormat(format, {freq, preset.Name}, decimalSeparator);
}

// ---- TPresetRegion ----

TPreset* TPresetRegion::NewPreset(int32_t id, std::string name, int32_t pos, int32_t freq) {
  auto p = std::make_unique<TPreset>();
  p->ID = id;
  p->Name = std::move(name);
  p->SubPos = pos;
  p->Freq = freq;
  p->owner_ = this;
  presets_.push_back(std::move(p));
  // The pointee stays put while SortPresets moves the unique_ptrs, so this raw pointer still names
  // the new preset after the sort.
  TPreset* raw = presets_.back().get();
  SortPresets();
  return raw;
}

void TPresetRegion::AddPreset(TPreset* preset) {
  if (!preset) return;
  // A preset already here is only re-sorted, which puts it back in place after its SubPos changed;
  // TPresetManager::AddPreset relies on that.
  if (!Contains(preset)) {
    if (!preset->owner_) return;  // every preset belongs to a region
    // Ownership passes through the old region, which clears owner_; a null result means the old
    // region did not list the preset, and it then stays where it is.
    std::unique_ptr<TPreset> moved = preset->owner_->RemovePreset(preset);
    if (!moved) return;
    moved->owner_ = this;
    presets_.push_back(std::move(moved));
  }
  SortPresets();
}

// Linear search by pointer identity; a preset that is not here gives null and is left untouched.
// Dropping the returned pointer frees the preset, as DelPreset does.
std::unique_ptr<TPreset> TPresetRegion::RemovePreset(TPreset* preset) {
  for (auto it = presets_.begin(); it != presets_.end(); ++it)
    if (it->get() == preset) {
      std::unique_ptr<TPreset> out = std::move(*it);
      presets_.erase(it);
      out->owner_ = nullptr;
      return out;
    }
  return nullptr;
}

bool TPresetRegion::Contains(const TPreset* preset) const {
  return std::any_of(presets_.begin(), presets_.end(), [&](const auto& p) { return p.get() == preset; });
}

TPreset* TPresetRegion::FindPresetByID(int32_t id) const {
  // Presets not yet stored carry ID -1, so they are never found by ID.
  if (id < 0) return nullptr;
  for (const auto& p : presets_)
    if (p->ID == id) return p.get();
  return nullptr;
}

TPreset* TPresetRegion::FindPresetByPos(int32_t pos) const {
  // With duplicate positions or frequencies, the first in list order wins.
  for (const auto& p : presets_)
    if (p->SubPos == pos) return p.get();
  return nullptr;
}

TPreset* TPresetRegion::FindPresetByFreq(int32_t freq) const {
  for (const auto& p : presets_)
    if (p->Freq == freq) return p.get();
  return nullptr;
}

// Example: with positions 0, 1 and 3 taken, start 0 gives 2 and start 4 gives 4.
int32_t TPresetRegion::FindFirstFreePos(int32_t start) const {
  // At most PresetCount() positions are taken, so this ends within that many steps.
  int32_t pos = start;
  while (FindPresetByPos(pos)) ++pos;
  return pos;
}

int32_t TPresetRegion::FindFirstFreeFreq(int32_t start, int32_t step) const {
  if (step == 0) return start;  // nothing else to try
  // At most PresetCount() frequencies are taken.
  int64_t freq = start;
  // Example: start 98000, step 100, presets at 98000 and 98100: the loop steps twice and returns
  // 98200. freq is 64-bit so that a step past the int32 range is caught before the narrowing cast.
  for (int i = 0; i <= PresetCount() && FindPresetByFreq(int32_t(freq)); ++i) {
    freq += step;
    if (freq < INT32_MIN || freq > INT32_MAX) return start;  // no free frequency in range
  }
  return int32_t(freq);
}

void TPresetRegion::ExchangePreset(TPreset* a, TPreset* b) {
  auto find = [&](const TPreset* x) {
    return std::find_if(presets_.begin(), presets_.end(), [&](const auto& p) { return p.get() == x; });
  };
  // Lookups are by pointer; a null or foreign a does nothing.
  const auto ia = find(a), ib = find(b);
  if (ia == presets_.end()) return;
  if (ib != presets_.end()) {
    if (ia == ib) return;
    // Swapping list places and positions together keeps the list sorted by SubPos.
    std::iter_swap(ia, ib);
    std::swap(a->SubPos, b->SubPos);
    return;
  }
  // b is not here: a moves to the front with its SubPos unchanged, so the list order follows
  // SubPos again only after the next SortPresets.
  std::rotate(presets_.begin(), ia, ia + 1);
}

TPreset* TPresetRegion::GetPreset(int index) const {
  // The index is into the list order, not the slot position; an index out of range gives null.
  return index >= 0 && index < PresetCount() ? presets_[size_t(index)].get() : nullptr;
}

void TPresetRegion::SortPresets() {
  auto less = [](const auto& a, const auto& b) { return a->SubPos < b->SubPos; };
  // The usual case is one new preset at the end of a sorted list: move it
  // into place instead of sorting the whole list again.
  if (!presets_.empty() && std::is_sorted(presets_.begin(), presets_.end() - 1, less)) {
    // upper_bound puts the last preset after any with an equal position, the place stable_sort
    // would give it. Example: positions 0, 2, 5 then 3: the bound is at 5 and the rotation gives
    // 0, 2, 3, 5. With one preset the range is empty and the rotation does nothing.
    const auto at = std::upper_bound(presets_.begin(), presets_.end() - 1, presets_.back(), less);
    std::rotate(at, presets_.end() - 1, presets_.end());
    return;
  }
  // Equal positions keep their list order.
  std::stable_sort(presets_.begin(), presets_.end(), less);
}

void TPresetRegion::SaveToXML(QXmlStreamWriter& w) const {
  w.writeStartElement("Region");
  w.writeAttribute("RName", qs(Name));
  w.writeAttribute("Pos", QString::number(SubPos));
  for (const auto& p : presets_) p->SaveToXML(w);
  w.writeEndElement();
}

// ---- TPresetManager ----

TPresetManager::~TPresetManager() {
  // The selection is dropped before the regions it may point at are freed.
  selected_ = nullptr;
  regions_.clear();
}

void TPresetManager::Clear() {
  selected_ = nullptr;
  regions_.clear();
  // The selectors must not keep items of regions that are gone.
  for (size_t i = 0; i < selectors_.size(); ++i) fillSelector(selectors_[i]);
  // fillSelector has just given each selector an empty list and index -1 without touching the
  // selection; this resets the buttons to kNoPreset and empties the "More" lists.
  refreshControls();
}

void TPresetManager::sortRegions() {
  // stable_sort keeps equal positions in insertion order.
  std::stable_sort(regions_.begin(), regions_.end(), [](const auto& a, const auto& b) { return a->SubPos < b->SubPos; });
}

TPresetRegion* TPresetManager::AddRegion(int32_t id, int32_t pos, const std::string& name) {
  // FindRegionByID gives null for a negative ID, so a negative ID always creates a region, which
  // keeps that ID.
  TPresetRegion* r = FindRegionByID(id);
  if (!r) {
    regions_.push_back(std::make_unique<TPresetRegion>(id, name, pos));
    r = regions_.back().get();
  }
  // An existing region found by ID takes the new name and position.
  r->Name = name;
  r->SubPos = pos;
  sortRegions();
  return r;
}

TPreset* TPresetManager::AddPreset(int32_t id, int32_t pos, const std::string& name, int32_t freq,
                                   int32_t regionID) {
  // An unknown regionID gives a null region, for which the other overload returns null.
  return AddPreset(id, pos, name, freq, FindRegionByID(regionID));
}

TPreset* TPresetManager::AddPreset(int32_t id, int32_t pos, const std::string& name, int32_t freq,
                                   TPresetRegion* region) {
  if (!region || !Contains(region)) return nullptr;
  // The ID is searched across all regions, so an existing preset can move between regions here; a
  // negative ID finds nothing and always creates a preset.
  TPreset* p = FindPresetByID(id);
  if (!p) return region->NewPreset(id, name, pos, freq);
  p->Name = name;
  p->SubPos = pos;
  p->Freq = freq;
  // Moves p from its old region into this one, or only re-sorts it when it is already here.
  region->AddPreset(p);
  return p;
}

TPresetRegion* TPresetManager::FindRegionByID(int32_t id) const {
  if (id < 0) return nullptr;
  for (const auto& r : regions_)
    if (r->ID == id) return r.get();
  return nullptr;
}

TPresetRegion* TPresetManager::FindRegionByName(const std::string& name) const {
  if (name.empty()) return nullptr;
  const QString q = qs(name);
  // The comparison ignores case through QString; the first match in region order wins.
  for (const auto& r : regions_)
    if (q.compare(qs(r->Name), Qt::CaseInsensitive) == 0) return r.get();
  return nullptr;
}

TPreset* TPresetManager::FindPresetByID(int32_t id) const {
  for (const auto& r : regions_)
    if (TPreset* p = r->FindPresetByID(id)) return p;
  return nullptr;
}

int32_t TPresetManager::FindLastPos() const {
  // Starting at 0 makes the result 0 for an empty manager and never negative; LoadFromXML places
  // new regions one past it.
  int32_t last = 0;
  for (const auto& r : regions_) last = std::max(last, r->SubPos);
  return last;
}

TPresetRegion* TPresetManager::GetRegion(int index) const {
  return index >= 0 && index < RegionCount() ? regions_[size_t(index)].get() : nullptr;
}

bool TPresetManager::Contains(const TPresetRegion* region) const {
  return region && std::any_of(regions_.begin(), regions_.end(), [&](const auto& r) { return r.get() == region; });
}

// True only when p is non-null, its owner is one of the manager's regions and that region lists p;
// the button and "More" handlers check this before handing a preset to an event.
bool TPresetManager::ownsPreset(const TPreset* p) const { return p && Contains(p->Owner()) && p->Owner()->Contains(p); }

void TPresetManager::SetSelectedRegion(TPresetRegion* region) {
  // Reselecting the current region does nothing: no refresh and no event.
  if (region == selected_) return;
  if (Contains(region)) {
    selected_ = region;
  } else {
    // Any non-member, null included, falls back to ID 0, then ID 1, else null; DelRegion relies on
    // this after taking the region out of the list.
    TPresetRegion* fallback = FindRegionByID(0);
    if (!fallback) fallback = FindRegionByID(1);
    // Falling back to the region already selected is also no change.
    if (fallback == selected_) return;
    selected_ = fallback;
  }
  refreshControls();
  // The controls are refreshed before OnRegionChange fires, so a handler sees them filled for the
  // new region.
  if (OnRegionChange) OnRegionChange(*this);
}

// ---- controls ----

void TPresetManager::refreshControls() {
  FillGuard g(filling_);
  for (auto& b : buttons_) fillButton(b);
  for (auto& m : mores_) fillMore(m);
  // With no selection, the selectors keep whatever index they show.
  if (!selected_) return;
  for (auto& s : selectors_) {
    // A selector whose items do not include the selection is left unchanged.
    const auto it = std::find(s.items.begin(), s.items.end(), selected_);
    if (it != s.items.end()) s.control->SetCurrentRegionIndex(int(it - s.items.begin()));
  }
}

void TPresetManager::fillButton(ButtonRecord& r) {
  // shown is reset first, so an empty slot shows kNoPreset and a click or hint on it finds
  // nothing.
  r.shown = nullptr;
  std::string caption = kNoPreset;
  if (selected_)
    if (TPreset* p = selected_->FindPresetByPos(r.pos)) {
      // The button shows the frequency alone; the name goes to the hint.
      caption = PresetText(*p, "%0:s");
      r.shown = p;
    }
  r.control->SetPresetCaption(caption);
}

void TPresetManager::fillMore(MoreRecord& r) {
  FillGuard g(filling_);
  const int current = r.control->CurrentMoreIndex();
  // Item 0 and an index past the list remember nothing; the pointer is only compared below, never
  // read.
  const TPreset* remembered = current > 0 && size_t(current) < r.items.size() ? r.items[size_t(current)] : nullptr;
  std::vector<std::string> texts{kMoreItem};
  r.items.assign(1, nullptr);
  if (selected_)
    for (int i = 0; i < selected_->PresetCount(); ++i) {
      TPreset* p = selected_->GetPreset(i);
      // Positions below VisiblePresets belong to the buttons; with the default 5, positions 0 to 4
      // are buttons and 5 onward appear here.
      if (p->SubPos < VisiblePresets) continue;
      texts.push_back(PresetText(*p, "%0:s %1:s"));
      r.items.push_back(p);
    }
  r.control->SetMoreItems(texts);
  // The previous choice is kept when its preset is still listed; otherwise item 0 "More" is shown.
  int choose = 0;
  for (size_t i = 1; remembered && i < r.items.size(); ++i)
    if (r.items[i] == remembered) choose = int(i);
  r.control->SetCurrentMoreIndex(choose);
}

void TPresetManager::fillSelector(SelectorRecord& r) {
  FillGuard g(filling_);
  const int current = r.control->CurrentRegionIndex();
  // The old item pointer is only compared through Contains, never read, so an entry for a freed
  // region is simply dropped.
  TPresetRegion* remembered = current >= 0 && size_t(current) < r.items.size() ? r.items[size_t(current)] : nullptr;
  if (!Contains(remembered)) remembered = selected_;  // the item's region is gone
  std::vector<std::string> names;
  r.items.clear();
  // Items follow the regions_ order.
  for (const auto& region : regions_) {
    names.push_back(region->Name);
    r.items.push_back(region.get());
  }
  r.control->SetRegionItems(names);
  int choose = -1;
  for (size_t i = 0; i < r.items.size(); ++i)
    if (r.items[i] == remembered) choose = int(i);
  // A remembered region that is not listed falls back to the first item; with no regions the index
  // is -1 and the selection is left as is.
  if (choose < 0 && !r.items.empty()) choose = 0;
  r.control->SetCurrentRegionIndex(choose);
  // This may change the selection and fire OnRegionChange; the fill guard suppresses only the
  // adapters' callbacks, not the manager's events.
  if (choose >= 0) SetSelectedRegion(r.items[size_t(choose)]);
  refreshControls();
}

void TPresetManager::AddRegionSelectControl(IPresetRegionSelector* control) {
  if (!control) return;
  // A selector registered twice is ignored; a new one is filled at once, which may select its
  // first region.
  for (const auto& s : selectors_)
    if (s.control == control) return;
  selectors_.push_back({control, {}});
  FillRegionSelectControl(control);
}

void TPresetManager::AddPresetControl(IPresetButton* control, int32_t pos) {
  if (!control) return;
  // Buttons are not checked for duplicates: one control may hold several slot records, and
  // FillPresetControl fills each of them.
  buttons_.push_back({control, pos});
  FillPresetControl(control);
}

void TPresetManager::AddMoreControl(IPresetMoreList* control) {
  if (!control) return;
  for (const auto& m : mores_)
    if (m.control == control) return;
  mores_.push_back({control, {nullptr}});
  FillMoreControl(control);
}

void TPresetManager::FillRegionSelectControl(IPresetRegionSelector* control) {
  for (size_t i = 0; i < selectors_.size(); ++i)
    if (selectors_[i].control == control) fillSelector(selectors_[i]);
}

void TPresetManager::FillPresetControl(IPresetButton* control) {
  for (auto& b : buttons_)
    if (b.control == control) fillButton(b);
}

void TPresetManager::FillMoreControl(IPresetMoreList* control) {
  for (auto& m : mores_)
    if (m.control == control) fillMore(m);
}

void TPresetManager::RegionSelectorChanged(IPresetRegionSelector* control) {
  // Index changes that the manager causes while filling are ignored.
  if (filling_) return;
  for (auto& s : selectors_) {
    if (s.control != control) continue;
    const int i = control->CurrentRegionIndex();
    // An index out of range, or one naming a region no longer held, changes nothing.
    if (i >= 0 && size_t(i) < s.items.size() && Contains(s.items[size_t(i)])) SetSelectedRegion(s.items[size_t(i)]);
    // The refresh sets the selector back to the selected region's index when that region is
    // listed, which undoes an invalid choice.
    refreshControls();
    return;
  }
}

void TPresetManager::PresetButtonClicked(IPresetButton* control) {
  for (auto& b : buttons_)
    if (b.control == control && ownsPreset(b.shown)) {
      if (OnPresetSelect) OnPresetSelect(*b.shown);
      return;
    }
}

// Each list that lists the preset moves to its item, under the guard so that MoreListChanged
// ignores the change; lists without the preset keep their index.
void TPresetManager::chooseInMoreLists(const TPreset* preset) {
  FillGuard g(filling_);
  for (auto& m : mores_)
    for (size_t i = 1; i < m.items.size(); ++i)
      if (m.items[i] == preset) m.control->SetCurrentMoreIndex(int(i));
}

void TPresetManager::MoreListChanged(IPresetMoreList* control) {
  if (filling_) return;
  for (auto& m : mores_) {
    if (m.control != control) continue;
    const int i = control->CurrentMoreIndex();
    // Item 0, an index past the list and a preset no longer held do nothing.
    if (i <= 0 || size_t(i) >= m.items.size() || !ownsPreset(m.items[size_t(i)])) return;
    TPreset* p = m.items[size_t(i)];
    // The other "More" lists show the same preset before OnPresetSelect fires.
    chooseInMoreLists(p);
    if (OnPresetSelect) OnPresetSelect(*p);
    return;
  }
}

std::optional<TPresetHint> TPresetManager::HintFor(const IPresetButton* control) const {
  // The caption is the frequency alone and the text is the name; an empty slot or an unknown
  // control gives nullopt.
  for (const auto& b : buttons_)
    if (b.control == control && ownsPreset(b.shown)) return TPresetHint{PresetText(*b.shown, "%0:s"), b.shown->Name};
  return std::nullopt;
}

std::optional<TPresetHint> TPresetManager::HintFor(const IPresetMoreList* control) const {
  for (const auto& m : mores_) {
    if (m.control != control) continue;
    const int i = control->CurrentMoreIndex();
    if (i <= 0 || size_t(i) >= m.items.size() || !ownsPreset(m.items[size_t(i)])) return std::nullopt;
    const TPreset* p = m.items[size_t(i)];
    return TPresetHint{PresetText(*p, "%0:s"), p->Name};
  }
  return std::nullopt;
}

// ---- editing ----

TPreset* TPresetManager::SavePreset(int32_t freq, int32_t pos, const std::string& name, TPresetRegion* region) {
  // Presets are matched by frequency within the region, not by ID or position.
  if (!Contains(region)) return nullptr;
  TPreset* saved = region->FindPresetByFreq(freq);
  if (saved) {
    // Looked up before saved moves, so this is the preset that held pos, possibly saved itself.
    TPreset* holder = region->FindPresetByPos(pos);
    saved->Freq = freq;
    saved->SubPos = pos;
    // An empty name keeps the old one.
    if (!name.empty()) saved->Name = name;
    if (OnPresetUpdate) OnPresetUpdate(*saved);
    if (holder && holder != saved) {
      // The displaced preset never disappears: it takes the lowest free slot,
      // which may be the one just vacated.
      holder->SubPos = region->FindFirstFreePos(0);
      // Re-sorts the holder into its new slot; it is already in this region.
      region->AddPreset(holder);
      if (OnPresetUpdate) OnPresetUpdate(*holder);
    }
  } else {
    if (TPreset* holder = region->FindPresetByPos(pos)) {
      // The holder still occupies pos while the free slot is sought, so it never gets pos back.
      holder->SubPos = region->FindFirstFreePos(0);
      if (OnPresetUpdate) OnPresetUpdate(*holder);
    }
    // ID -1 marks a preset not yet stored.
    saved = region->NewPreset(-1, name, pos, freq);
    if (OnPresetAdd) OnPresetAdd(*saved);
  }
  refreshControls();
  // After the refresh, every "More" list that lists the saved preset shows it.
  chooseInMoreLists(saved);
  return saved;
}

void TPresetManager::DelPreset(TPreset* preset) {
  if (ownsPreset(preset)) {
    // The event fires while the preset is still intact and in its region.
    if (OnPresetDel) OnPresetDel(*preset);
    preset->Owner()->RemovePreset(preset);  // freed here
  }
  refreshControls();
}

TPresetRegion* TPresetManager::SaveRegion(int32_t pos, const std::string& name, int32_t id) {
  // An unknown or negative id creates a region with ID -1, not with the given id.
  TPresetRegion* r = FindRegionByID(id);
  if (r) {
    r->SubPos = pos;
    r->Name = name;
    if (OnRegionUpdate) OnRegionUpdate(*r);
  } else {
    regions_.push_back(std::make_unique<TPresetRegion>(-1, name, pos));
    r = regions_.back().get();
    if (OnRegionAdd) OnRegionAdd(*r);
  }
  sortRegions();
  // Refilling the selectors picks up the new name and order; it may also change the selection.
  for (size_t i = 0; i < selectors_.size(); ++i) fillSelector(selectors_[i]);
  refreshControls();
  return r;
}

void TPresetManager::DelRegion(TPresetRegion* region) {
  if (Contains(region)) {
    // OnPresetDel fires for every preset of the region, then OnRegionDel, all before anything is
    // freed.
    for (int i = 0; i < region->PresetCount(); ++i)
      if (OnPresetDel) OnPresetDel(*region->GetPreset(i));
    if (OnRegionDel) OnRegionDel(*region);
    // Out of the list first, so the selection fallback chooses among the
    // remaining regions and nothing refers to the region once it is freed.
    std::unique_ptr<TPresetRegion> owned;
    for (auto it = regions_.begin(); it != regions_.end(); ++it)
      if (it->get() == region) {
        owned = std::move(*it);
        regions_.erase(it);
        break;
      }
    if (selected_ == region) SetSelectedRegion(nullptr);
    // Freeing the region frees its presets with it.
    owned.reset();
    // fillSelector only compares the old item pointers, so the entry for the freed region is
    // dropped unread.
    for (size_t i = 0; i < selectors_.size(); ++i) fillSelector(selectors_[i]);
  }
  refreshControls();
}

void TPresetManager::ExchangeRegion(TPresetRegion* a, TPresetRegion* b) {
  auto find = [&](const TPresetRegion* x) {
    return std::find_if(regions_.begin(), regions_.end(), [&](const auto& r) { return r.get() == x; });
  };
  // Same rules as ExchangePreset: when both are held they swap places and positions; when only a
  // is held it moves to the front. No event fires and no control is refreshed.
  const auto ia = find(a), ib = find(b);
  if (ia == regions_.end()) return;
  if (ib != regions_.end()) {
    if (ia == ib) return;
    std::iter_swap(ia, ib);
    std::swap(a->SubPos, b->SubPos);
    return;
  }
  std::rotate(regions_.begin(), ia, ia + 1);
}

void TPresetManager::Assign(const TPresetManager& source) {
  // Assigning a manager to itself does nothing.
  if (&source == this) return;
  selected_ = nullptr;
  regions_.clear();
  for (const auto& r : source.regions_) {
    TPresetRegion* copy = AddRegion(r->ID, r->SubPos, r->Name);
    for (int i = 0; i < r->PresetCount(); ++i) {
      const TPreset* p = r->GetPreset(i);
      // Presets are created directly in the copy with their IDs, names, positions and frequencies;
      // no event fires.
      copy->NewPreset(p->ID, p->Name, p->SubPos, p->Freq);
    }
  }
  // The copied region with the selected one's ID becomes selected; when several share that ID, the
  // last in order wins.
  if (source.selected_) {
    for (const auto& r : regions_)
      if (r->ID == source.selected_->ID) selected_ = r.get();
  }
  VisiblePresets = source.VisiblePresets;
  // Without events: the selectors are refilled, keeping the copied selection.
  const auto onChange = std::move(OnRegionChange);
  OnRegionChange = nullptr;
  for (size_t i = 0; i < selectors_.size(); ++i) fillSelector(selectors_[i]);
  OnRegionChange = onChange;
  refreshControls();
}

// ---- exchange format ----

void TPresetManager::SaveToXML(QXmlStreamWriter& w, const std::string& rootName) const {
  w.writeStartElement(qs(rootName));
  for (const auto& r : regions_) r->SaveToXML(w);
  w.writeEndElement();
}

void TPresetManager::LoadFromXML(const QDomDocument& doc, const std::string& rootName) {
  // The root is sought only among the document's top-level nodes; with several matches the last
  // wins, and with none nothing is read.
  QDomElement root;
  for (QDomNode n = doc.firstChild(); !n.isNull(); n = n.nextSibling())
    if (n.isElement() && n.nodeName() == qs(rootName)) root = n.toElement();
  if (root.isNull()) return;
  const auto text = TXMLValueKind::xvkText;
  for (const QDomElement& re : GetXMLNodes(root, {"Region"})) {
    std::string regionName;
    // A region is skipped with its presets when ReadXMLAttribute returns text for its name or the
    // name is empty.
    if (!ReadXMLAttribute(re, "RName", text, 0, 0, regionName).empty() || regionName.empty()) continue;
    TPresetRegion* region = FindRegionByName(regionName);
    if (!region) {
      // Unknown names become new regions one position past the largest, except at INT32_MAX, where
      // the position stays.
      const int32_t last = FindLastPos();
      region = AddRegion(-1, last < INT32_MAX ? last + 1 : last, regionName);
    }
    for (const QDomElement& pe : GetXMLNodes(re, {"Preset"})) {
      std::string name, freqText, posText;
      // A preset whose three attributes cannot all be read is skipped.
      if (!ReadXMLAttribute(pe, "PName", text, 0, 0, name).empty() ||
          !ReadXMLAttribute(pe, "Freq", text, 0, 0, freqText).empty() ||
          !ReadXMLAttribute(pe, "Pos", text, 0, 0, posText).empty())
        continue;
      // Unparsable numbers read as 0: a bad Freq fails the range check below, and a bad Pos puts
      // the preset at position 0.
      const int32_t freq = TextToIntDef(freqText, 0);
      const int32_t pos = TextToIntDef(posText, 0);
      // Both ends are accepted: 87000 and 108000 kHz pass, while 86999 does not.
      if (name.empty() || freq < kPresetImportMinFreq || freq > kPresetImportMaxFreq) continue;
      // A preset already at that frequency only takes the new name and keeps its position;
      // otherwise a new one with ID -1 is added. No control is refreshed here.
      if (TPreset* same = region->FindPresetByFreq(freq))
        same->Name = name;
      else
        region->NewPreset(-1, name, pos, freq);
    }
  }
}

std::string PresetsToXML(const TPresetManager& manager) {
  QByteArray out;
  QXmlStreamWriter w(&out);
  // Indented by two spaces per level.
  w.setAutoFormatting(true);
  w.setAutoFormattingIndent(2);
  w.writeStartDocument("1.0");
  manager.SaveToXML(w, kPresetsXmlRoot);
  w.writeEndDocument();
  return out.toStdString();
}

TPresetsXmlResult PresetsFromXML(TPresetManager& manager, std::span<const uint8_t> bytes) {
  QDomDocument doc;
  const QByteArray data(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
  QString message;
  int line = 0, column = 0;
  // On a parse error the manager is left untouched, and the error gives the parser's line and
  // column before its message.
  if (!doc.setContent(data, &message, &line, &column))
    return {false, "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
                       message.toStdString()};
  // ok is true even when the document lacks the root, which LoadFromXML silently skips.
  manager.LoadFromXML(doc, kPresetsXmlRoot);
  return {true, {}};
}

}  // namespace zk
