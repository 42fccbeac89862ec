#pragma once
// A small LCD-like panel drawn from a skin: surfaces (images with alpha),
// parts (numbered rectangles cut out of a surface) and positions (places on
// the panel where a part is drawn with a tint and a blend mode). The display
// renders into its own container image and copies it onto every bound area.
// GUI thread only.
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "core/colors.h"

class QPainter;

namespace zk::ui {

class TCustomDisplay;

class DisplaySkinError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One skin image and a scratch image of the same size for tinted drawing.
class TDispSurface {
 public:
  TDispSurface(int w, int h, int uid) : uid_(uid), w_(w), h_(h) {}
  int UID() const { return uid_; }
  int Width() const { return w_; }
  int Height() const { return h_; }
  // ARGB32 (not premultiplied); null until something was assigned.
  const QImage& Image() const { return image_; }

  // Creates both images blank when there are none, then copies the rectangle
  // (x, y, w, h) of src, alpha included, into the same rectangle of both.
  void Assign(const QImage& src, int x, int y);
  // Draws the piece src of the surface (clipped to the surface) with its
  // top-left at dst: each pixel's colour becomes BlendColors(tint, pixel, bm),
  // its alpha stays the surface's.
  void Draw(const QRect& src, QPoint dst, QPainter& p, uint32_t tint, TBlendMode bm);
  void Draw(QPainter& p, uint32_t tint, TBlendMode bm) { Draw(QRect(0, 0, w_, h_), QPoint(0, 0), p, tint, bm); }

  // The image as an 8-bit RGBA PNG file.
  std::vector<uint8_t> PngBytes() const;
  // A surface from a PNG file (8 or 16 bits per sample); throws
  // DisplaySkinError when it does not decode.
  static std::unique_ptr<TDispSurface> FromPng(int uid, std::span<const uint8_t> png);

 private:
  int uid_, w_, h_;
  QImage image_, tint_;
};

struct TDispPart {
  int ID = 0, X = 0, Y = 0, W = 0, H = 0, SID = 0;
  TCustomDisplay* Owner = nullptr;
};

struct TDispPosition {
  int X = 0, Y = 0, PID = 0;
  uint32_t Tint = 0;  // ARGB
  TBlendMode BlendMode = TBlendMode::bmNormal;
  TCustomDisplay* Owner = nullptr;
};

// An output of a display: a widget that shows a picture onto which displays
// copy their container at an offset (one widget may show several displays).
class TDisplayArea : public QWidget {
  Q_OBJECT
 public:
  explicit TDisplayArea(QWidget* parent = nullptr) : QWidget(parent) {}
  // Draws the displays that wait for this area's next paint first.
  const QImage& Picture();
  // Copies image onto the picture at (x, y), growing the picture to the
  // widget's size (or to what the image needs), and repaints unless told not to.
  void CopyFrom(const QImage& image, int x, int y, bool repaint = true);
  QSize sizeHint() const override { return picture_.isNull() ? QSize(16, 16) : picture_.size(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  friend class TCustomDisplay;
  void drawPending();

  QImage picture_;
  // Displays that draw on paint and changed since they last drew.
  std::vector<TCustomDisplay*> pending_;
};

class TCustomDisplay {
 public:
  TCustomDisplay();
  virtual ~TCustomDisplay();
  TCustomDisplay(const TCustomDisplay&) = delete;
  TCustomDisplay& operator=(const TCustomDisplay&) = delete;

  // Used in error messages.
  void SetName(const QString& name) { name_ = name; }
  const QString& Name() const { return name_; }

  // The skin format version in the top byte ($01000000 for version 1).
  uint32_t Ver() const { return ver_; }
  int Width() const { return w_; }
  int Height() const { return h_; }
  void SetWidth(int w);
  void SetHeight(int h);
  bool Enabled() const { return enabled_; }
  TColor BG() const { return bg_; }
  TColor FG() const { return fg_; }
  virtual void SetFG(TColor c);
  virtual void SetBG(TColor c);
  virtual void SetEnabled(bool e);
  QRect Bounds() const { return QRect(0, 0, w_, h_); }
  int SurfacesCount() const { return static_cast<int>(surfaces_.size()); }
  int PartsCount() const { return static_cast<int>(parts_.size()); }
  int PositionsCount() const { return static_cast<int>(positions_.size()); }
  int AreasCount() const { return static_cast<int>(areas_.size()); }
  // One more than the largest surface (part) id present; 0 when none.
  int LastSID() const;
  int LastPID() const;
  // Draws first when the display waits for a paint (the picture is a cache
  // of the state, so reading it stays const).
  const QImage& Container() const;

  // Drops areas, surfaces, parts, positions and colour overrides, and stops
  // the start-up timer.
  void Clear();
  void AddArea(TDisplayArea* area, int x, int y);
  // Renders and copies the container onto every area; a display that draws
  // on paint only asks its areas to repaint and draws when one does.
  void Invalidate();

  // A surface (part) whose id is present already is returned and the new one
  // dropped.
  TDispSurface* AddSurface(std::unique_ptr<TDispSurface> s);
  TDispSurface* AddSurface(int w, int h, int uid);
  TDispSurface* AddSurface(const QImage& image, int uid);
  // Refused (false) when absent or still used by a part.
  bool DelSurface(TDispSurface* s);
  TDispPart* AddPart(std::unique_ptr<TDispPart> p);
  TDispPart* AddPart(int x, int y, int w, int h, int id, int sid);
  // Refused (false) when absent or still used by a position.
  bool DelPart(TDispPart* p);
  TDispPosition* AddPosition(std::unique_ptr<TDispPosition> p);
  TDispPosition* AddPosition(int x, int y, uint32_t tint, TBlendMode bm, int pid);
  bool DelPosition(TDispPosition* p);
  // Swaps two positions' drawing order; false unless both are listed.
  bool ExchangePosition(TDispPosition* p1, TDispPosition* p2);

  TDispSurface* FindSurface(int id) const;
  TDispPart* FindPart(int id) const;
  int IndexOf(const TDispSurface* s) const;
  int IndexOf(const TDispPart* p) const;
  int IndexOf(const TDispPosition* p) const;
  TDispSurface* GetSurface(int index) const;
  TDispPart* GetPart(int index) const;
  TDispPosition* GetPosition(int index) const;

  void SetColor(int index, TColor value);
  // The override, or FG when there is none.
  TColor GetColor(int index) const;

  // The skin file (zlib-compressed); sets the version to 1.
  std::vector<uint8_t> SaveToStream();
  // Reads a skin file completely before it replaces anything: on any fault it
  // throws DisplaySkinError naming the record and the display, and the
  // display, its areas and overrides stay as they were.
  void LoadFromStream(std::span<const uint8_t> bytes);
  // The same from a file or Qt resource path.
  void LoadFromFile(const QString& path);

  int TimerCounter() const { return timerCounter_; }
  bool TimerActive() const { return timer_.isActive(); }
  int TimerInterval() const { return timer_.interval(); }

 protected:
  // Fills the container with BG, then draws the positions.
  virtual void Render();
  virtual void DrawPositions();
  // The one-shot start-up tick: stops the timer, counts, repaints.
  virtual void TimerTick();
  // For displays that change with every value: they draw when an area paints
  // (or the container is read), so a hidden one does no drawing work and
  // values added between two paints are drawn once.
  void SetDrawOnPaint(bool on) { drawOnPaint_ = on; }

  QImage cont_;
  int w_ = 0, h_ = 0;
  uint32_t ver_ = 0;
  bool enabled_ = false;
  TColor bg_ = clBlack;
  TColor fg_ = 0;

 private:
  friend class TDisplayArea;
  struct Area {
    QPointer<TDisplayArea> widget;
    int x, y;
  };
  struct ColorOverride {
    int index;
    TColor color;
  };
  void ResizeContainer();
  // painting: the area in its paint event, which needs no further repaint.
  void DrawPending(TDisplayArea* painting);
  void CopyToAreas(TDisplayArea* painting);
  void ForgetPending();
  [[noreturn]] void Fail(const std::string& what) const;

  QString name_;
  std::vector<Area> areas_;
  std::vector<std::unique_ptr<TDispSurface>> surfaces_;
  std::vector<std::unique_ptr<TDispPart>> parts_;
  std::vector<std::unique_ptr<TDispPosition>> positions_;
  std::vector<ColorOverride> colors_;
  QTimer timer_;
  int timerCounter_ = 0;
  bool drawOnPaint_ = false;
  bool stale_ = false;
};

}  // namespace zk::ui
