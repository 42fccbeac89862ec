#pragma once
// Screen layouts: how the main window and the mini windows are arranged.
// Layouts form a two-level tree (a screen arrangement holding one child per
// window) and are all owned by the manager, in creation and load order, so
// that storing them in list order always stores a parent before its
// children. The manager applies a layout to the registered windows and
// collects the windows back into a layout through ILayoutWindow, which the
// GUI implements for the main window and the framed mini windows. The
// manager is the settings record's LayoutManager.
#include <QDomDocument>
#include <QDomElement>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/window_fit.h"
#include "core/datetime.h"
#include "storage/db/db_records.h"

namespace zk {

// Layout types.
inline constexpr int32_t kLTypeMainWindow = -2;     // registered control only
inline constexpr int32_t kLTypeCurrentLayout = -1;  // "Current Layout"
inline constexpr int32_t kLTypeUserLayout = 1000;   // saved by the user

// Layout flags.
inline constexpr uint32_t kLayoutVisible = 1;
inline constexpr uint32_t kLayoutAllowMove = 2;
inline constexpr uint32_t kLayoutAllowSize = 4;
inline constexpr uint32_t kLayoutMaximized = 8;
inline constexpr uint32_t kLayoutReadOnly = 16;
inline constexpr uint32_t kLayoutDefault = 32;

// The frame a stored layout's outer size adds to the main window's client
// area. Kept whatever frame the window manager draws, so that stored and
// built-in layouts keep their meaning.
inline constexpr int kLayoutFrameWidth = 16;
inline constexpr int kLayoutFrameHeight = 78;

inline constexpr std::string_view kCurrentLayoutName = "Current Layout";
inline constexpr std::string_view kLayoutsRootName = "ZENTRIK_LAYOUTS";

// One on-screen window as the layouts see it. The main window is a form
// (IsForm): it has a window state and a client area that it places on its
// screen (PlaceClient); a mini window
// (IsMiniWindow) has a caption, move/size permissions and a place in its
// parent's stacking order.
class ILayoutWindow {
 public:
  virtual ~ILayoutWindow() = default;
  virtual bool IsForm() const = 0;
  virtual bool IsMiniWindow() const = 0;

  virtual TLayoutRect Bounds() const = 0;  // outer geometry in the parent
  virtual void SetLeft(int x) = 0;
  virtual void SetTop(int y) = 0;
  virtual void SetWidth(int w) = 0;
  virtual void SetHeight(int h) = 0;
  virtual int ClientWidth() const = 0;
  virtual int ClientHeight() const = 0;
  // A form's client area placed on the work area of the screen that shows
  // its place, or of its own screen (see PlacementWorkArea and
  // PlaceMainWindow); nothing for a mini window.
  virtual void PlaceClient(const TMainPlacement& placement) = 0;
  virtual int MinWidth() const = 0;
  virtual int MinHeight() const = 0;

  virtual bool Maximized() const = 0;
  virtual void SetMaximized(bool on) = 0;
  virtual bool Visible() const = 0;
  virtual void SetVisible(bool on) = 0;

  virtual std::string Caption() const = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual bool AllowMove() const = 0;
  virtual void SetAllowMove(bool on) = 0;
  virtual bool AllowSize() const = 0;
  virtual void SetAllowSize(bool on) = 0;
  virtual int StackIndex() const = 0;  // bottom to top among its siblings
  virtual void Activate() = 0;         // to the front

  virtual TLayoutRect WorkArea() const = 0;  // of the screen holding the window
};

class TLayoutManager;

class TCustomLayout {
 public:
  explicit TCustomLayout(int32_t id = -1, TLayoutManager* owner = nullptr, DateTime now = NowLocal());
  ~TCustomLayout();
  TCustomLayout(const TCustomLayout&) = delete;
  TCustomLayout& operator=(const TCustomLayout&) = delete;

  int32_t ID = -1;
  int32_t PID = 0;
  int32_t LTYPE = 0;
  DateTime DTC = 0.0;
  DateTime DTM = 0.0;
  int32_t X = -1;
  int32_t Y = -1;
  int32_t Width = -1;
  int32_t Height = -1;
  int32_t SubPos = 0;
  uint32_t Flags = 0;
  std::string Name;

  TLayoutManager* Owner() const { return owner_; }
  void SetOwner(TLayoutManager* owner);
  TCustomLayout* Parent() const { return parent_; }
  void SetParent(TCustomLayout* parent);

  void AddChild(TCustomLayout* child);
  void RemoveChild(TCustomLayout* child);
  void Sort();  // children by SubPos, ascending; equal places keep their order
  TCustomLayout* FindLayoutByLTYPE(int32_t type) const;
  TCustomLayout* GetLayout(int index) const;
  int LayoutCount() const { return static_cast<int>(children_.size()); }

  void Assign(const TCustomLayout& src);
  void Assign(const db::TLayoutRecord& row);
  void AssignTo(db::TLayoutRecord& row) const;
  void AssignChildren(const TCustomLayout& src);
  void LoadFromXML(const QDomElement& element);

 private:
  friend class TLayoutManager;
  TLayoutManager* owner_ = nullptr;
  TCustomLayout* parent_ = nullptr;
  std::vector<TCustomLayout*> children_;  // not owned
};

// One registered on-screen window; the window is not owned.
struct TLControl {
  int32_t LTYPE = 0;
  ILayoutWindow* Control = nullptr;
};

class TLayoutManager {
 public:
  using TLayoutEvent = std::function<void(TCustomLayout*)>;
  using TLControlEvent = std::function<void(TLControl*)>;

  TLayoutManager() = default;
  ~TLayoutManager();
  TLayoutManager(const TLayoutManager&) = delete;
  TLayoutManager& operator=(const TLayoutManager&) = delete;

  TLayoutEvent OnLayoutUpdate;
  TLayoutEvent OnLayoutAdd;
  TLayoutEvent OnLayoutDel;
  TLControlEvent OnLControlAdd;

  void Clear();  // frees every layout and every control record

  // The layout with that ID, or a new one (a negative ID always makes one).
  TCustomLayout* AddLayout(int32_t id);
  void AddLayout(TCustomLayout* layout);  // takes ownership
  void RemoveLayout(TCustomLayout* layout);  // gives ownership back to the caller

  TCustomLayout* FindLayoutByID(int32_t id) const;
  TCustomLayout* FindLayoutByLTYPE(int32_t type) const;
  TCustomLayout* FindLayoutByName(std::string_view name) const;  // ignoring case
  TCustomLayout* GetLayout(int index) const;
  int LayoutCount() const { return static_cast<int>(layouts_.size()); }

  TLControl* AddLControl(ILayoutWindow* control, int32_t type);
  TLControl* FindLCByControl(const ILayoutWindow* control) const;
  TLControl* FindLCByLTYPE(int32_t type) const;
  TLControl* GetLC(int index) const;
  int LCCount() const { return static_cast<int>(controls_.size()); }

  void DelLayout(TCustomLayout* layout);
  // fit: how much of the main window the screen must show. A layout made
  // for a larger screen may keep its size; a layout chosen to fit the
  // screen, or one never taken from the screen, opens whole on it.
  void UpdateLayout(TCustomLayout* layout, TWindowFit fit = TWindowFit::kTitleBar);
  void CollectLayout(TCustomLayout* layout);
  void WriteLayouts();
  void LoadFromXML(const QDomDocument& doc, std::string_view rootName);

 private:
  friend class TCustomLayout;
  void Detach(TCustomLayout* layout);  // from the list, without freeing
  void FreeLayout(TCustomLayout* layout);

  std::vector<std::unique_ptr<TCustomLayout>> layouts_;
  std::vector<std::unique_ptr<TLControl>> controls_;
};

// Case-insensitive name comparison the layouts use (ASCII letters and the
// Latin-1 range through Qt's case folding).
bool SameLayoutName(std::string_view a, std::string_view b);

// The built-in layouts shipped with the program (the "XML_LAYOUTS" resource);
// empty when the resource is missing.
QByteArray BuiltInLayoutsXML();

// The start-up sequence: the stored rows, the built-in layouts refreshed
// from the resource, "Current Layout" made from the default layout when none
// is stored, everything written back. Returns "Current Layout".
TCustomLayout* LoadLayouts(TLayoutManager& mgr, const std::vector<const db::TLayoutRecord*>& rows,
                           const QByteArray& builtIn, DateTime now = NowLocal());

}  // namespace zk
