/*
 * DSP settings go through the main window's connection. Without a window or a connection, reading
 * returns false and writing is skipped.
 */
#include "views/tabs/graphs/store_host.h"

#include "link/receiver_connection.h"

namespace zk::views {

bool TMainFormStoreHost::GetDSPConfig(TFTDIConfig& cfg) {
  TFTDIConnA* c = mf_ ? mf_->GetFTDI() : nullptr;
  if (!c) return false;
  cfg = c->Config();
  return true;
}

void TMainFormStoreHost::SetDSPConfig(const TFTDIConfig& cfg) {
  if (TFTDIConnA* c = mf_ ? mf_->GetFTDI() : nullptr) c->SetConfig(cfg);
}

}  // namespace zk::views
