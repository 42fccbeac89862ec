/*
 * Adapts the three shell ports to the objects they stand for: every method passes its call
 * straight to the held connection, audio player or replay reader, so TMainFormCore sees only the
 * interfaces. Only names change on the way (GetConfig reaches Config, DeviceInfo reaches
 * GetDeviceInfo, the player's methods are lower-case), plus the one range check on the sample
 * rate.
 */
#include "app/core/shell_adapters.h"

#include <algorithm>

#include "dsp/audio_player.h"
#include "link/receiver_connection.h"
#include "storage/replay/replay_reader.h"

namespace zk::app {

void TShellLinkFTDI::AddCQCommand(const std::vector<uint8_t>& command, uint32_t flags) {
  // The command bytes and queue flags reach the connection unchanged; the queue's order is kept
  // there, not here.
  conn_.AddCQCommand(command, flags);
}
void TShellLinkFTDI::AddCQSysCommand(int32_t marker) { conn_.AddCQSysCommand(marker); }
void TShellLinkFTDI::Connect() { conn_.Connect(); }
void TShellLinkFTDI::Disconnect(TConnAStatus status) { conn_.Disconnect(status); }
bool TShellLinkFTDI::OffLine() const { return conn_.OffLine(); }
void TShellLinkFTDI::SetOffLine(bool on) { conn_.SetOffLine(on); }
TFTDIConfig TShellLinkFTDI::GetConfig() const { return conn_.Config(); }
void TShellLinkFTDI::SetConfig(const TFTDIConfig& config) { conn_.SetConfig(config); }
void TShellLinkFTDI::ResetDSPE() { conn_.ResetDSPE(); }
void TShellLinkFTDI::SetCoeff(TFirPar filter, const std::vector<float>& coefficients) {
  conn_.SetCoeff(filter, coefficients);
}
void TShellLinkFTDI::PutData(uint8_t packetType, const void* data, int32_t dataSize, double ts) {
  conn_.PutData(packetType, data, dataSize, ts);
}
void TShellLinkFTDI::AddWindowListener(ListenerHandle wnd, TMessageTypeSet messages,
                                       std::vector<int32_t> packets, std::vector<int32_t> customIds) {
  // Both id vectors arrive by value and are moved on, so the listener registration takes them
  // without another copy at this step.
  conn_.AddWindowListener(wnd, messages, std::move(packets), std::move(customIds));
}

void TShellLinkFTDI::ReqDSPSTATBuffers(ListenerHandle wnd, const TDestBufferSet& buffers) {
  conn_.ReqDSPSTATBuffers(wnd, buffers);
}

void TShellLinkFTDI::SetDisconnectInactive(bool on) { conn_.SetDisconnectInactive(on); }

// A negative rate is raised to 0 before the unsigned cast: -1 would otherwise become 4294967295,
// while std::max(-1, 0) gives 0.
void TShellAudioPlayer::SetOutSampleRate(int32_t rate) {
  player_.setOutSampleRate(static_cast<uint32_t>(std::max(rate, 0)));
}
void TShellAudioPlayer::SetDeviceNumber(int32_t index) { player_.setDeviceNumber(index); }
void TShellAudioPlayer::SetVolume(int32_t hundredthsDb) { player_.setVolume(hundredthsDb); }
void TShellAudioPlayer::MuteNow() { player_.muteNow(); }
void TShellAudioPlayer::SetActive(bool on) { player_.setActive(on); }

bool TShellReplayReader::IsPlaying() { return reader_.IsPlaying(); }
// The fixed sizes match those of IShellReplay, so the reader's block is handed back as it comes.
std::array<uint8_t, 148> TShellReplayReader::DeviceInfo() { return reader_.GetDeviceInfo(); }
std::array<uint8_t, 2192> TShellReplayReader::DeviceCalibration() { return reader_.GetDeviceCalibration(); }

}  // namespace zk::app
