#include "storage/db/fb_services.h"

#include <ibase.h>

#include <vector>

#include "storage/db/fb_internal.h"

namespace zk::db::fb {

using namespace Firebird;
using detail::call;
using detail::Xpb;

namespace {

// Starts one service action and reads its output to the end.
void runAction(IService* svc, const std::string& what, const std::function<void(Xpb&)>& fill,
               const ServiceProgress& progress) {
  Xpb start(IXpbBuilder::SPB_START);
  fill(start);
  call(what, [&](ThrowStatusWrapper* s) { svc->start(s, start.length(), start.data()); });

  // The service reports its end with an empty line; an error of the action
  // itself surfaces from query() as an exception.
  const unsigned char items[] = {isc_info_svc_line};
  std::vector<unsigned char> buf(16384);
  for (;;) {
    call(what, [&](ThrowStatusWrapper* s) {
      svc->query(s, 0, nullptr, sizeof items, items, unsigned(buf.size()), buf.data());
    });
    bool done = false;
    for (size_t i = 0; i < buf.size() && buf[i] != isc_info_end;) {
      const unsigned char tag = buf[i++];
      if (tag == isc_info_svc_line) {
        if (i + 2 > buf.size()) break;
        const size_t len = size_t(buf[i]) | (size_t(buf[i + 1]) << 8);
        i += 2;
        if (i + len > buf.size()) break;
        if (len == 0) {
          done = true;
        } else if (progress) {
          progress(std::string(reinterpret_cast<const char*>(&buf[i]), len));
        }
        i += len;
      } else if (tag == isc_info_truncated || tag == isc_info_data_not_ready) {
        continue;
      } else {
        break;
      }
    }
    if (done) break;
  }
}

// Runs one service action to its end, passing each output line on.
void runService(const std::string& what, const std::function<void(Xpb&)>& fill, const ServiceProgress& progress) {
  ensureLockFolder();
  Xpb attach(IXpbBuilder::SPB_ATTACH);
  attach.str(isc_spb_user_name, "SYSDBA");
  attach.str(isc_spb_config, "Providers=Engine12");
  Ref<IService> svc(call(what, [&](ThrowStatusWrapper* s) {
    return detail::master()->getDispatcher()->attachServiceManager(s, "service_mgr", attach.length(), attach.data());
  }));

  // Detached on every way out; when even that fails the handle releases it.
  auto detach = [&] {
    try {
      detail::finish(svc, what, [](IService* p, ThrowStatusWrapper* s) { p->detach(s); });
    } catch (const FbError&) {
    }
  };
  try {
    runAction(svc.get(), what, fill, progress);
  } catch (...) {
    detach();
    throw;
  }
  detach();
}

}  // namespace

void nbackup(const std::filesystem::path& database, const std::filesystem::path& backupFile,
             const ServiceProgress& progress) {
  runService("backing up " + database.string(), [&](Xpb& x) {
    x.tag(isc_action_svc_nbak);
    x.str(isc_spb_dbname, database.string());
    x.str(isc_spb_nbk_file, backupFile.string());
    x.num(isc_spb_nbk_level, 0);
  }, progress);
}

void nrestore(const std::filesystem::path& database, const std::filesystem::path& backupFile,
              const ServiceProgress& progress) {
  runService("restoring " + database.string(), [&](Xpb& x) {
    x.tag(isc_action_svc_nrest);
    x.str(isc_spb_dbname, database.string());
    x.str(isc_spb_nbk_file, backupFile.string());
  }, progress);
}

}  // namespace zk::db::fb
