#pragma once
// What the Firebird client layer's own files share: the master interface,
// status handling and parameter blocks. Not for use outside storage/db/fb_*.
#include <firebird/Interface.h>

#include <string>
#include <string_view>

#include "storage/db/fb_client.h"

namespace zk::db::fb::detail {

Firebird::IMaster* master();
Firebird::IUtil* util();

// One status object per call site, thrown as FbException on error.
struct Status {
  Status() : raw(master()->getStatus()), w(raw) {}
  ~Status() { raw->dispose(); }
  Status(const Status&) = delete;
  Status& operator=(const Status&) = delete;
  Firebird::IStatus* raw;
  Firebird::ThrowStatusWrapper w;
};

// Firebird's exception as ours, with the formatted status and its codes;
// where names the step or statement.
FbError toError(const Firebird::FbException& e, std::string_view where);

// Runs f with a fresh status wrapper and turns Firebird's exception into ours.
template <typename F>
auto call(std::string_view where, F&& f) {
  Status st;
  try {
    return f(&st.w);
  } catch (const Firebird::FbException& e) {
    throw toError(e, where);
  }
}

// Ends the object a handle owns with a call that releases it on success
// (detach, close, commit); on failure the handle still releases it.
template <typename T, typename F>
void finish(Ref<T>& h, std::string_view where, F&& end) {
  call(where, [&](Firebird::ThrowStatusWrapper* s) {
    end(h.get(), s);
    h.forget();
  });
}

// A database, service-attach or service-start parameter block.
class Xpb {
 public:
  explicit Xpb(unsigned kind);
  ~Xpb() { b_->dispose(); }
  Xpb(const Xpb&) = delete;
  Xpb& operator=(const Xpb&) = delete;
  void str(unsigned char tag, const std::string& v);
  void num(unsigned char tag, int v);
  void tag(unsigned char t);
  unsigned length();
  const unsigned char* data();

 private:
  Firebird::IXpbBuilder* b_ = nullptr;
};

}  // namespace zk::db::fb::detail
