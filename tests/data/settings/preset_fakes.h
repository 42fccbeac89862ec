/*
 * The fakes for the preset controls keep the items and current index the manager gives them. When
 * m is set, setting the index reports back through RegionSelectorChanged or MoreListChanged, so a
 * test can drive the manager as a user would. FakePresetButton only records its caption. EventLog
 * hooks every manager event as a line, so a test can compare the event sequence with a list.
 */
#pragma once
// Recording stand-ins for the tuner strip's preset controls. Like a combo box
// they report a change back to the manager whenever their choice is set.
#include <string>
#include <vector>

#include "data/settings/presets.h"

namespace zk::test {

struct FakeRegionSelector : IPresetRegionSelector {
  TPresetManager* m = nullptr;
  std::vector<std::string> items;
  int current = -1;
  void SetRegionItems(const std::vector<std::string>& names) override {
    items = names;
    // Filling the list selects the first item but, unlike SetCurrentRegionIndex, does not report
    // to the manager.
    current = names.empty() ? -1 : 0;
  }
  int CurrentRegionIndex() const override { return current; }
  void SetCurrentRegionIndex(int index) override {
    current = index;
    if (m) m->RegionSelectorChanged(this);
  }
  std::string currentText() const { return current >= 0 ? items[size_t(current)] : "<none>"; }
  void pick(int index) { SetCurrentRegionIndex(index); }
};

struct FakePresetButton : IPresetButton {
  std::string caption;
  void SetPresetCaption(const std::string& c) override { caption = c; }
};

struct FakeMoreList : IPresetMoreList {
  TPresetManager* m = nullptr;
  std::vector<std::string> items;
  int current = -1;
  void SetMoreItems(const std::vector<std::string>& texts) override {
    items = texts;
    current = texts.empty() ? -1 : 0;
  }
  int CurrentMoreIndex() const override { return current; }
  void SetCurrentMoreIndex(int index) override {
    current = index;
    if (m) m->MoreListChanged(this);
  }
};

// Every event of a manager, as "Name:subject" lines.
struct EventLog {
  std::vector<std::string> lines;
  // The handlers capture this, so the log must outlive the manager's use of them.
  void attach(TPresetManager& m) {
    m.OnRegionChange = [this](TPresetManager& pm) {
      lines.push_back("RegionChange:" + (pm.SelectedRegion() ? pm.SelectedRegion()->Name : std::string("-")));
    };
    auto preset = [this](const char* what) {
      return [this, what](TPreset& p) { lines.push_back(std::string(what) + ":" + std::to_string(p.Freq)); };
    };
    auto region = [this](const char* what) {
      return [this, what](TPresetRegion& r) { lines.push_back(std::string(what) + ":" + r.Name); };
    };
    m.OnPresetSelect = preset("Select");
    m.OnPresetUpdate = preset("Update");
    m.OnPresetAdd = preset("Add");
    m.OnPresetDel = preset("Del");
    m.OnRegionUpdate = region("RegionUpdate");
    m.OnRegionAdd = region("RegionAdd");
    m.OnRegionDel = region("RegionDel");
  }
};

}  // namespace zk::test
