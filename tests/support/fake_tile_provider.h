#pragma once
// In-process tile providers for the map engine's tests: one that answers at
// once, one that never answers (with any rate limit), and one that answers
// later from its own thread. Header-only: only the map's tests link them.
#include <QImage>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "logview/map/tile.h"
#include "logview/map/tile_provider.h"

namespace zk::test {

// A plain image of one colour in the native form.
inline std::vector<uint8_t> NativeTileBytes(int w, int h, uint32_t argb) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(argb);
  std::vector<uint8_t> out;
  zk::map::WriteNativeImage(img, out);
  return out;
}

struct TFakeRequest {
  int64_t X, Y;
  int Zoom;
  zk::map::TMapSubType SubType;
  int64_t AtMs;
};

// Answers every request at once with a tile of one colour (Answer), or never
// (Answer false). Records each request with the clock's time.
class TFakeTileProvider : public zk::map::TCustomTileProvider {
 public:
  explicit TFakeTileProvider(Clock& clock, bool answer = true, int rateLimit = 0, int providerID = 7)
      : clock_(clock), answer_(answer), rate_(rateLimit) {
    FProviderID = providerID;
    FCMPJ = std::make_unique<zk::map::TGMapProjection>();
  }
  int MaxZoomLevel() const override { return 25; }
  int MinZoomLevel() const override { return 0; }
  bool Ready() const override { return ready.load(); }
  int RateLimit() const override { return rate_; }
  std::unique_ptr<zk::map::TCustomTile> RequestTile(int64_t AX, int64_t AY, int AZoom, zk::map::TMapSubType AType,
                                                    int AWidth, int AHeight) override {
    {
      std::lock_guard lk(m_);
      requests_.push_back({AX, AY, AZoom, AType, clock_.nowMs()});
    }
    if (!answer_ || (answerIf && !answerIf(AX, AY))) return nullptr;
    return MakeTile(AX, AY, AZoom, AType, AWidth, AHeight);
  }
  using zk::map::TCustomTileProvider::RequestTile;
  void CodeAddress(const std::string&) override {}

  std::unique_ptr<zk::map::TCustomTile> MakeTile(int64_t x, int64_t y, int zoom, zk::map::TMapSubType type,
                                                 int w = 256, int h = 256) const {
    auto t = std::make_unique<zk::map::TCustomTile>(x, y, zoom, type, w, h, FCMPJ.get(), clock_);
    t->SetMime(zk::map::kMimeNative);
    const auto bytes = NativeTileBytes(w, h, color);
    t->SetData(bytes.data(), static_cast<int64_t>(bytes.size()));
    return t;
  }
  // Hands a tile to the handlers as a provider's own thread would.
  void Deliver(std::unique_ptr<zk::map::TCustomTile> t) { NotifyTileReady(std::move(t)); }

  std::vector<TFakeRequest> Requests() const {
    std::lock_guard lk(m_);
    return requests_;
  }

  uint32_t color = 0xFF3080C0;
  std::atomic<bool> ready{true};
  // When set, only cells it accepts are answered.
  std::function<bool(int64_t x, int64_t y)> answerIf;

 private:
  Clock& clock_;
  bool answer_;
  int rate_;
  mutable std::mutex m_;
  std::vector<TFakeRequest> requests_;
};

// Answers later from its own thread through NotifyTileReady. With flood set
// it also keeps delivering tiles nobody asked for, as fast as it can.
class TThreadedTileProvider final : public zk::map::TCustomTileProvider {
 public:
  explicit TThreadedTileProvider(bool flood = false) : flood_(flood) {
    FProviderID = 8;
    FCMPJ = std::make_unique<zk::map::TGMapProjection>();
    thread_ = std::thread([this] { Run(); });
  }
  ~TThreadedTileProvider() override { Stop(); }
  // Stops its thread; call before the map goes if the map must see no more.
  void Stop() {
    {
      std::lock_guard lk(m_);
      stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  int MaxZoomLevel() const override { return 25; }
  int MinZoomLevel() const override { return 0; }
  bool Ready() const override { return true; }
  int RateLimit() const override { return 0; }
  std::unique_ptr<zk::map::TCustomTile> RequestTile(int64_t AX, int64_t AY, int AZoom, zk::map::TMapSubType AType,
                                                    int, int) override {
    {
      std::lock_guard lk(m_);
      pending_.push_back({AX, AY, AZoom, AType, 0});
    }
    cv_.notify_all();
    return nullptr;
  }
  using zk::map::TCustomTileProvider::RequestTile;
  void CodeAddress(const std::string&) override {}
  size_t delivered() const { return delivered_.load(); }

 private:
  void Run() {
    const auto bytes = NativeTileBytes(256, 256, 0xFF808080);
    uint64_t n = 0;
    for (;;) {
      TFakeRequest r{};
      {
        std::unique_lock lk(m_);
        cv_.wait_for(lk, std::chrono::milliseconds(flood_ && n < kFloodTiles ? 0 : 50), [&] { return stop_ || !pending_.empty(); });
        if (stop_) return;
        if (!pending_.empty()) {
          r = pending_.front();
          pending_.pop_front();
        } else if (flood_ && n < kFloodTiles) {
          // A cell near the world's middle at zoom 3, asked for or not.
          r = {int64_t(256 * (n % 8)), int64_t(256 * ((n / 8) % 8)), 3, zk::map::TMapSubType::subtNone, 0};
          ++n;
        } else {
          continue;
        }
      }
      auto t = std::make_unique<zk::map::TCustomTile>(r.X, r.Y, r.Zoom, r.SubType, 256, 256, FCMPJ.get());
      t->SetMime(zk::map::kMimeNative);
      t->SetData(bytes.data(), static_cast<int64_t>(bytes.size()));
      NotifyTileReady(std::move(t));
      delivered_.fetch_add(1);
    }
  }

  // Unclaimed tiles stay with the provider, so a flood is kept finite.
  static constexpr uint64_t kFloodTiles = 2000;
  bool flood_;
  std::mutex m_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::deque<TFakeRequest> pending_;
  std::atomic<size_t> delivered_{0};
  std::thread thread_;
};

}  // namespace zk::test
