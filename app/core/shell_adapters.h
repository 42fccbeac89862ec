/*
 * Declares the concrete ports that the window builds over its own objects. Each class is final,
 * holds a reference set once in its explicit constructor and owns nothing, so the connection,
 * player or reader it refers to must outlive it. Forward declarations suffice because only
 * references to those classes appear here.
 */
#pragma once
// The ports of the shell over the landed objects: the device connection, the
// audio player and the replay reader. The window builds these once it has
// created the objects and hands them to TMainFormCore.
#include "app/core/shell_ports.h"

namespace zk {
// Only declared here; the full class is needed by the .cpp that calls it.
class TFTDIConnA;
class TDSRawAudioB;
namespace replay {
class TReplayStreamReader;
}
}  // namespace zk

namespace zk::app {

class TShellLinkFTDI final : public IShellLink {
 public:
  // The reference is bound for the adapter's lifetime; it cannot be reseated to another
  // connection.
  explicit TShellLinkFTDI(TFTDIConnA& conn) : conn_(conn) {}
  void AddCQCommand(const std::vector<uint8_t>& command, uint32_t flags) override;
  void AddCQSysCommand(int32_t marker) override;
  void Connect() override;
  void Disconnect(TConnAStatus status) override;
  bool OffLine() const override;
  void SetOffLine(bool on) override;
  TFTDIConfig GetConfig() const override;
  void SetConfig(const TFTDIConfig& config) override;
  void ResetDSPE() override;
  void SetCoeff(TFirPar filter, const std::vector<float>& coefficients) override;
  void PutData(uint8_t packetType, const void* data, int32_t dataSize, double ts) override;
  void AddWindowListener(ListenerHandle wnd, TMessageTypeSet messages, std::vector<int32_t> packets,
                         std::vector<int32_t> customIds) override;
  void ReqDSPSTATBuffers(ListenerHandle wnd, const TDestBufferSet& buffers) override;
  // Overrides the interface's default, which does nothing, so the setting reaches the real
  // connection.
  void SetDisconnectInactive(bool on) override;

 private:
  TFTDIConnA& conn_;
};

class TShellAudioPlayer final : public IShellAudio {
 public:
  explicit TShellAudioPlayer(TDSRawAudioB& player) : player_(player) {}
  void SetOutSampleRate(int32_t rate) override;
  void SetDeviceNumber(int32_t index) override;
  void SetVolume(int32_t hundredthsDb) override;
  void MuteNow() override;
  // Like SetDisconnectInactive, this replaces an empty default of IShellAudio.
  void SetActive(bool on) override;

 private:
  TDSRawAudioB& player_;
};

class TShellReplayReader final : public IShellReplay {
 public:
  explicit TShellReplayReader(replay::TReplayStreamReader& reader) : reader_(reader) {}
  bool IsPlaying() override;
  std::array<uint8_t, 148> DeviceInfo() override;
  std::array<uint8_t, 2192> DeviceCalibration() override;

 private:
  replay::TReplayStreamReader& reader_;
};

}  // namespace zk::app
