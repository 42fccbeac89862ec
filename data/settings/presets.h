#pragma once
// Presets: stored tuning frequencies with a name and a slot position, grouped
// in named regions. The main window owns one manager for the whole run; it
// drives the preset buttons, the "More" lists and the region selectors of the
// tuner strip through three small control interfaces, and reports every
// addition, change and removal through its events, which the shell turns into
// database writes. The settings dialog edits a copy (Assign) and exchanges
// presets with other installations as XML. GUI thread only.
#include <QDomDocument>
#include <QXmlStreamWriter>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/datetime.h"

namespace zk {

class TPresetRegion;
class TPresetManager;

class TPreset {
 public:
  int32_t ID = -1;  // database row; -1 not yet stored
  int32_t SubPos = 0;  // slot: below VisiblePresets a button, above only in "More"
  int32_t Freq = 0;    // kHz
  std::string Name;
  TPresetRegion* Owner() const { return owner_; }

  void SaveToXML(QXmlStreamWriter& w) const;

 private:
  friend class TPresetRegion;
  TPresetRegion* owner_ = nullptr;
};

class TPresetRegion {
 public:
  TPresetRegion(int32_t id, std::string name, int32_t pos) : ID(id), SubPos(pos), Name(std::move(name)) {}
  TPresetRegion(const TPresetRegion&) = delete;
  TPresetRegion& operator=(const TPresetRegion&) = delete;

  int32_t ID = -1;  // database row; -1 not yet stored
  int32_t SubPos = 0;
  std::string Name;

  // A new preset of this region (the list is re-sorted by position).
  TPreset* NewPreset(int32_t id, std::string name, int32_t pos, int32_t freq);
  // Moves a preset of another region (or of this one) here and re-sorts.
  void AddPreset(TPreset* preset);
  // Takes the preset out; the caller owns it then.
  std::unique_ptr<TPreset> RemovePreset(TPreset* preset);
  bool Contains(const TPreset* preset) const;

  TPreset* FindPresetByID(int32_t id) const;  // null for a negative ID
  TPreset* FindPresetByPos(int32_t pos) const;
  TPreset* FindPresetByFreq(int32_t freq) const;
  // The smallest position from start up that no preset holds.
  int32_t FindFirstFreePos(int32_t start) const;
  // start, start + step, ... until no preset has that frequency.
  int32_t FindFirstFreeFreq(int32_t start, int32_t step) const;
  // Both here: swap list places and positions. Only a here: a to the front.
  void ExchangePreset(TPreset* a, TPreset* b);
  TPreset* GetPreset(int index) const;
  int PresetCount() const { return int(presets_.size()); }
  void SortPresets();

  void SaveToXML(QXmlStreamWriter& w) const;

 private:
  std::vector<std::unique_ptr<TPreset>> presets_;
};

// "%0:s" the frequency in MHz, right-aligned to 6 characters; "%1:s" the name.
std::string PresetText(const TPreset& preset, std::string_view format,
                       char decimalSeparator = UserFormatSettings().decimalSeparator);

// The controls the manager fills. The adapters call back into the manager
// when the user acts (RegionSelectorChanged, PresetButtonClicked, ...); calls
// that arrive while the manager fills a control are ignored.
class IPresetRegionSelector {
 public:
  virtual ~IPresetRegionSelector() = default;
  virtual void SetRegionItems(const std::vector<std::string>& names) = 0;
  virtual int CurrentRegionIndex() const = 0;  // -1 for none
  virtual void SetCurrentRegionIndex(int index) = 0;
};
class IPresetButton {
 public:
  virtual ~IPresetButton() = default;
  virtual void SetPresetCaption(const std::string& caption) = 0;
};
class IPresetMoreList {
 public:
  virtual ~IPresetMoreList() = default;
  virtual void SetMoreItems(const std::vector<std::string>& items) = 0;
  virtual int CurrentMoreIndex() const = 0;
  virtual void SetCurrentMoreIndex(int index) = 0;
};

// What the information balloon shows for a control.
struct TPresetHint {
  std::string caption;  // the frequency
  std::string text;     // the name
};

inline constexpr const char* kPresetsXmlRoot = "ZENTRIK2_Presets";
inline constexpr int32_t kPresetImportMinFreq = 87000;  // kHz, both ends accepted
inline constexpr int32_t kPresetImportMaxFreq = 108000;

class TPresetManager {
 public:
  TPresetManager() = default;
  ~TPresetManager();
  TPresetManager(const TPresetManager&) = delete;
  TPresetManager& operator=(const TPresetManager&) = delete;

  int VisiblePresets = 5;

  std::function<void(TPresetManager&)> OnRegionChange;
  std::function<void(TPreset&)> OnPresetSelect, OnPresetUpdate, OnPresetAdd, OnPresetDel;
  std::function<void(TPresetRegion&)> OnRegionUpdate, OnRegionAdd, OnRegionDel;

  void Clear();
  // Takes the region with that ID, or creates one (a negative ID always
  // creates); sets name and position; re-sorts. No event.
  TPresetRegion* AddRegion(int32_t id, int32_t pos, const std::string& name);
  // Takes the preset with that ID anywhere, or creates one, and moves it into
  // the region. Null when the region is not the manager's. No event.
  TPreset* AddPreset(int32_t id, int32_t pos, const std::string& name, int32_t freq, int32_t regionID);
  TPreset* AddPreset(int32_t id, int32_t pos, const std::string& name, int32_t freq, TPresetRegion* region);

  TPresetRegion* FindRegionByID(int32_t id) const;  // null for a negative ID
  TPresetRegion* FindRegionByName(const std::string& name) const;  // ignoring case; null for ""
  TPreset* FindPresetByID(int32_t id) const;
  int32_t FindLastPos() const;  // the largest region position, at least 0
  TPresetRegion* GetRegion(int index) const;
  int RegionCount() const { return int(regions_.size()); }
  bool Contains(const TPresetRegion* region) const;

  TPresetRegion* SelectedRegion() const { return selected_; }
  // A region of the manager becomes selected; anything else selects the
  // region with ID 0, else ID 1, else none. The controls are refreshed and
  // OnRegionChange fires, unless the region was selected already.
  void SetSelectedRegion(TPresetRegion* region);

  void AddRegionSelectControl(IPresetRegionSelector* control);
  void AddPresetControl(IPresetButton* control, int32_t pos);
  void AddMoreControl(IPresetMoreList* control);
  void FillRegionSelectControl(IPresetRegionSelector* control);
  void FillPresetControl(IPresetButton* control);
  void FillMoreControl(IPresetMoreList* control);
  // Called by the adapters.
  void RegionSelectorChanged(IPresetRegionSelector* control);
  void PresetButtonClicked(IPresetButton* control);
  void MoreListChanged(IPresetMoreList* control);
  std::optional<TPresetHint> HintFor(const IPresetButton* control) const;
  std::optional<TPresetHint> HintFor(const IPresetMoreList* control) const;

  // The editing operations; they fire the events.
  TPreset* SavePreset(int32_t freq, int32_t pos, const std::string& name, TPresetRegion* region);
  void DelPreset(TPreset* preset);
  TPresetRegion* SaveRegion(int32_t pos, const std::string& name, int32_t id);
  void DelRegion(TPresetRegion* region);
  void ExchangeRegion(TPresetRegion* a, TPresetRegion* b);

  // A deep copy without events.
  void Assign(const TPresetManager& source);

  // The exchange format: one "Region" per region under the root, one "Preset"
  // per preset under its region, attributes in a fixed order; no database
  // IDs. Written with a stream writer, since a document object does not keep
  // the order of attributes.
  void SaveToXML(QXmlStreamWriter& w, const std::string& rootName) const;
  // Merges a document's regions (by name, ignoring case) and presets (by
  // frequency within the region) into the manager. No event.
  void LoadFromXML(const QDomDocument& doc, const std::string& rootName);

 private:
  struct ButtonRecord {
    IPresetButton* control;
    int32_t pos;
    TPreset* shown = nullptr;
  };
  struct SelectorRecord {
    IPresetRegionSelector* control;
    std::vector<TPresetRegion*> items;
  };
  struct MoreRecord {
    IPresetMoreList* control;
    std::vector<TPreset*> items;  // item 0 ("More") has none
  };

  void sortRegions();
  void refreshControls();
  void fillSelector(SelectorRecord& r);
  void fillButton(ButtonRecord& r);
  void fillMore(MoreRecord& r);
  void chooseInMoreLists(const TPreset* preset);
  bool ownsPreset(const TPreset* p) const;

  std::vector<std::unique_ptr<TPresetRegion>> regions_;
  TPresetRegion* selected_ = nullptr;
  std::vector<SelectorRecord> selectors_;
  std::vector<ButtonRecord> buttons_;
  std::vector<MoreRecord> mores_;
  int filling_ = 0;  // > 0 while the manager fills controls: their callbacks are ignored
};

// A whole exchange file: the XML declaration (version 1.0, UTF-8) and an
// indented document under kPresetsXmlRoot.
std::string PresetsToXML(const TPresetManager& manager);
struct TPresetsXmlResult {
  bool ok = false;
  std::string error;  // why the file was not read
};
// Parses an exchange file and merges it; a file that does not parse changes nothing.
TPresetsXmlResult PresetsFromXML(TPresetManager& manager, std::span<const uint8_t> bytes);

}  // namespace zk
