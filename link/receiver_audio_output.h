/*
 * Adapts a TDSRawAudioB player to the connection's audio output interface. Each call is forwarded
 * to the player, and Stats gathers the player's rates, buffer counts and stretch values into one
 * TConnAudioStats, with the handed, queued and free buffer sizes reported as sent, unsent and
 * free.
 */
#pragma once
// The audio player as the receiver connection's audio output.
#include "dsp/audio_player.h"
#include "link/receiver_connection.h"

namespace zk {

class TDSRawAudioBOutput final : public IConnAudioOutput {
 public:
  explicit TDSRawAudioBOutput(TDSRawAudioB& player) : p_(player) {}

  bool Active() const override { return p_.Active(); }
  void SetInSampleRate(uint32_t rate) override { p_.setInSampleRate(rate); }
  void WriteData(const void* data, int32_t size, bool doPlay) override { p_.WriteData(data, size, doPlay); }
  void CopyBuffer(TDataBuffer* dst) override { p_.CopyBuffer(dst); }
  TConnAudioStats Stats() override {
    TConnAudioStats s;
    s.InSR = p_.InSampleRate();
    s.OutSR = p_.OutSampleRate();
    s.BufferCount = p_.BufferCount();
    s.BufferSent = p_.GetBufferSize(TDSRawAudioB::kHanded);
    s.BufferUnsent = p_.GetBufferSize(TDSRawAudioB::kQueued);
    s.BufferFree = p_.GetBufferSize(TDSRawAudioB::kFree);
    s.WriteRate = p_.WriteRate();
    s.ReadRate = p_.ReadRate();
    s.Stretch = p_.Stretch();
    s.SleepLatency = p_.SleepLatency();
    s.StretchFactor = p_.StretchSR();
    return s;
  }
  TDSRawAudioB& Player() { return p_; }

 private:
  // Held by reference, not owned: the player must outlive this adapter.
  TDSRawAudioB& p_;
};

}  // namespace zk
