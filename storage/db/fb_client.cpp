#include "storage/db/fb_client.h"

#include <firebird/Interface.h>
#include <ibase.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zk::db::fb {

using namespace Firebird;

namespace {

IMaster* master() {
  static IMaster* m = fb_get_master_interface();
  return m;
}

IUtil* util() { return master()->getUtilInterface(); }

// One status object per call site, thrown as FbException on error.
struct Status {
  Status() : raw(master()->getStatus()), w(raw) {}
  ~Status() { raw->dispose(); }
  Status(const Status&) = delete;
  Status& operator=(const Status&) = delete;
  IStatus* raw;
  ThrowStatusWrapper w;
};

FbError toError(const FbException& e, std::string_view where) {
  char buf[2048];
  util()->formatStatus(buf, sizeof buf, e.getStatus());
  std::vector<intptr_t> codes;
  // The status vector is a list of clusters: tag, then one value (two for
  // isc_arg_cstring); isc_arg_gds clusters carry the error codes.
  const ISC_STATUS* v = e.getStatus()->getErrors();
  for (size_t i = 0; v && v[i] != isc_arg_end && i < 64;) {
    const ISC_STATUS tag = v[i];
    if (tag == isc_arg_gds) codes.push_back(intptr_t(v[i + 1]));
    i += (tag == isc_arg_cstring) ? 3 : 2;
  }
  std::string msg(buf);
  if (!where.empty()) msg = std::string(where) + ": " + msg;
  return FbError(std::move(msg), std::move(codes), buf);
}

// Runs f with a fresh status wrapper and turns Firebird's exception into ours.
template <typename F>
auto call(std::string_view where, F&& f) {
  Status st;
  try {
    return f(&st.w);
  } catch (const FbException& e) {
    throw toError(e, where);
  }
}

struct Xpb {
  explicit Xpb(unsigned kind) {
    call("parameter block", [&](ThrowStatusWrapper* s) { b = util()->getXpbBuilder(s, kind, nullptr, 0); });
  }
  ~Xpb() { b->dispose(); }
  Xpb(const Xpb&) = delete;
  Xpb& operator=(const Xpb&) = delete;
  void str(unsigned char tag, const std::string& v) {
    call("parameter block", [&](ThrowStatusWrapper* s) { b->insertString(s, tag, v.c_str()); });
  }
  void num(unsigned char tag, int v) {
    call("parameter block", [&](ThrowStatusWrapper* s) { b->insertInt(s, tag, v); });
  }
  void tag(unsigned char t) {
    call("parameter block", [&](ThrowStatusWrapper* s) { b->insertTag(s, t); });
  }
  unsigned length() {
    return call("parameter block", [&](ThrowStatusWrapper* s) { return b->getBufferLength(s); });
  }
  const unsigned char* data() {
    return call("parameter block", [&](ThrowStatusWrapper* s) { return b->getBuffer(s); });
  }
  IXpbBuilder* b = nullptr;
};

// Connection parameters shared by create and open: the user name only (the
// embedded engine checks no password), UTF8 on the wire, and the local
// engine as the only provider so a missing file never turns into a network
// attempt.
void commonDpb(Xpb& dpb) {
  dpb.str(isc_dpb_user_name, "SYSDBA");
  dpb.str(isc_dpb_lc_ctype, "UTF8");
  dpb.str(isc_dpb_config, "Providers=Engine12");
}

std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = char(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

}  // namespace

bool FbError::has(intptr_t code) const { return std::find(codes_.begin(), codes_.end(), code) != codes_.end(); }
bool FbError::alreadyOpened() const { return has(isc_already_opened); }

void ensureLockFolder() {
  if (std::getenv("FIREBIRD_LOCK")) return;
  std::filesystem::path base;
  if (const char* rt = std::getenv("XDG_RUNTIME_DIR"); rt && *rt) {
    base = rt;
  } else if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache) {
    base = cache;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".cache";
  } else {
    base = std::filesystem::temp_directory_path() / ("zk-" + std::to_string(getuid()));
  }
  const auto dir = base / "zk" / "firebird";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  setenv("FIREBIRD_LOCK", dir.c_str(), 0);
}

// ---------------------------------------------------------------- Attachment

Attachment::~Attachment() {
  try {
    close();
  } catch (...) {
  }
}

Attachment::Attachment(Attachment&& o) noexcept : att_(o.att_) { o.att_ = nullptr; }

Attachment& Attachment::operator=(Attachment&& o) noexcept {
  if (this != &o) {
    try {
      close();
    } catch (...) {
    }
    att_ = o.att_;
    o.att_ = nullptr;
  }
  return *this;
}

Attachment Attachment::create(const std::filesystem::path& file, int pageSize, bool forcedWrites) {
  ensureLockFolder();
  Xpb dpb(IXpbBuilder::DPB);
  commonDpb(dpb);
  dpb.num(isc_dpb_page_size, pageSize);
  dpb.num(isc_dpb_force_write, forcedWrites ? 1 : 0);
  dpb.num(isc_dpb_sql_dialect, 3);
  dpb.str(isc_dpb_set_db_charset, "UTF8");
  const std::string name = file.string();
  return Attachment(call("creating database " + name, [&](ThrowStatusWrapper* s) {
    return master()->getDispatcher()->createDatabase(s, name.c_str(), dpb.length(), dpb.data());
  }));
}

Attachment Attachment::open(const std::filesystem::path& file, std::optional<bool> forcedWrites) {
  ensureLockFolder();
  Xpb dpb(IXpbBuilder::DPB);
  commonDpb(dpb);
  if (forcedWrites) dpb.num(isc_dpb_force_write, *forcedWrites ? 1 : 0);
  const std::string name = file.string();
  return Attachment(call("opening database " + name, [&](ThrowStatusWrapper* s) {
    return master()->getDispatcher()->attachDatabase(s, name.c_str(), dpb.length(), dpb.data());
  }));
}

void Attachment::close() {
  if (!att_) return;
  IAttachment* a = att_;
  att_ = nullptr;
  Status st;
  try {
    a->detach(&st.w);  // releases the interface on success
  } catch (const FbException& e) {
    a->release();
    throw toError(e, "closing database");
  }
}

void Attachment::executeImmediate(std::string_view sql) {
  Transaction tr(*this);
  const std::string text(sql);
  call(text, [&](ThrowStatusWrapper* s) {
    att_->execute(s, tr.raw(), 0, text.c_str(), 3, nullptr, nullptr, nullptr, nullptr);
  });
  tr.commit();
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Attachment& att) : att_(&att) {
  if (!att.isOpen()) throw DbError("starting a transaction: the database is not open");
  tra_ = call("starting transaction", [&](ThrowStatusWrapper* s) { return att.raw()->startTransaction(s, 0, nullptr); });
}

Transaction::~Transaction() {
  if (!tra_) return;
  try {
    rollback();
  } catch (...) {
  }
}

void Transaction::commit() {
  if (!tra_) throw DbError("commit: the transaction has ended");
  ITransaction* t = tra_;
  Status st;
  try {
    t->commit(&st.w);  // releases on success
    tra_ = nullptr;
  } catch (const FbException& e) {
    // The transaction stays active; the destructor rolls it back.
    throw toError(e, "commit");
  }
}

void Transaction::rollback() {
  if (!tra_) return;
  ITransaction* t = tra_;
  tra_ = nullptr;
  Status st;
  try {
    t->rollback(&st.w);
  } catch (const FbException& e) {
    t->release();
    throw toError(e, "rollback");
  }
}

// ---------------------------------------------------------------- Statement

Statement::Statement(Transaction& tr, std::string_view sql) : tr_(&tr), sql_(sql) {
  if (!tr.active()) throw DbError("prepare: the transaction has ended");
  call(sql_, [&](ThrowStatusWrapper* s) {
    stmt_ = tr.attachment().raw()->prepare(s, tr.raw(), 0, sql_.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA);
    inMeta_ = stmt_->getInputMetadata(s);
    outMeta_ = stmt_->getOutputMetadata(s);
    hasCursor_ = (stmt_->getFlags(s) & IStatement::FLAG_HAS_CURSOR) != 0;
    params_.resize(inMeta_->getCount(s));
    outBuf_.assign(outMeta_->getMessageLength(s), 0);
  });
}

Statement::~Statement() {
  try {
    closeCursor();
  } catch (...) {
  }
  if (outMeta_) outMeta_->release();
  if (inMeta_) inMeta_->release();
  if (stmt_) stmt_->release();
}

Value& Statement::param(unsigned i) {
  if (i >= params_.size())
    throw DbError("parameter " + std::to_string(i) + " out of range (" + std::to_string(params_.size()) +
                  " in: " + sql_ + ")");
  return params_[i];
}

void Statement::closeCursor() {
  rowValid_ = false;
  pendingRow_ = false;
  if (!cursor_) return;
  IResultSet* c = cursor_;
  cursor_ = nullptr;
  Status st;
  try {
    c->close(&st.w);
  } catch (const FbException& e) {
    c->release();
    throw toError(e, "closing cursor");
  }
}

void Statement::execute() {
  closeCursor();
  call(sql_, [&](ThrowStatusWrapper* s) {
    // Describe the message by the values we send, so the engine converts to
    // the column types and no value is ever formatted into the SQL text.
    IMetadataBuilder* b = inMeta_->getBuilder(s);
    struct BuilderGuard {
      IMetadataBuilder* b;
      ~BuilderGuard() { b->release(); }
    } bg{b};
    for (unsigned i = 0; i < params_.size(); ++i) {
      const Value& v = params_[i];
      if (std::holds_alternative<int64_t>(v)) {
        b->setType(s, i, SQL_INT64 + 1);
        b->setScale(s, i, 0);
        b->setLength(s, i, sizeof(int64_t));
      } else if (std::holds_alternative<double>(v)) {
        b->setType(s, i, SQL_DOUBLE + 1);
        b->setScale(s, i, 0);
        b->setLength(s, i, sizeof(double));
      } else if (const auto* str = std::get_if<std::string>(&v)) {
        if (str->size() > 32765) throw DbError("text parameter longer than 32765 bytes in: " + sql_);
        b->setType(s, i, SQL_VARYING + 1);
        b->setCharSet(s, i, 4);  // UTF8
        b->setLength(s, i, unsigned(std::max<size_t>(str->size(), 1)));
      } else if (std::holds_alternative<Blob>(v)) {
        b->setType(s, i, SQL_BLOB + 1);
        b->setSubType(s, i, 0);
        b->setLength(s, i, sizeof(ISC_QUAD));
      } else {
        b->setType(s, i, inMeta_->getType(s, i) | 1);  // keep its type, allow null
      }
    }
    IMessageMetadata* meta = b->getMetadata(s);
    struct MetaGuard {
      IMessageMetadata* m;
      ~MetaGuard() { m->release(); }
    } mg{meta};
    std::vector<unsigned char> in(meta->getMessageLength(s), 0);
    for (unsigned i = 0; i < params_.size(); ++i) {
      const Value& v = params_[i];
      unsigned char* p = in.data() + meta->getOffset(s, i);
      auto* nul = reinterpret_cast<short*>(in.data() + meta->getNullOffset(s, i));
      *nul = 0;
      if (const auto* n = std::get_if<int64_t>(&v)) {
        std::memcpy(p, n, sizeof *n);
      } else if (const auto* d = std::get_if<double>(&v)) {
        std::memcpy(p, d, sizeof *d);
      } else if (const auto* str = std::get_if<std::string>(&v)) {
        const uint16_t len = uint16_t(str->size());
        std::memcpy(p, &len, sizeof len);
        std::memcpy(p + sizeof len, str->data(), str->size());
      } else if (const auto* bl = std::get_if<Blob>(&v)) {
        ISC_QUAD id{};
        IBlob* blob = tr_->attachment().raw()->createBlob(s, tr_->raw(), &id, 0, nullptr);
        try {
          for (size_t off = 0; off < bl->size();) {
            const unsigned n = unsigned(std::min<size_t>(bl->size() - off, 65535));
            blob->putSegment(s, n, bl->data() + off);
            off += n;
          }
          blob->close(s);  // releases on success
        } catch (...) {
          blob->release();
          throw;
        }
        std::memcpy(p, &id, sizeof id);
      } else {
        *nul = -1;
      }
    }
    if (hasCursor_) {
      cursor_ = stmt_->openCursor(s, tr_->raw(), meta, in.data(), outMeta_, 0);
    } else {
      stmt_->execute(s, tr_->raw(), meta, in.data(), outMeta_, outBuf_.data());
      pendingRow_ = outMeta_->getCount(s) > 0;
    }
  });
}

bool Statement::next() {
  if (pendingRow_) {
    pendingRow_ = false;
    rowValid_ = true;
    return true;
  }
  if (!cursor_) {
    rowValid_ = false;
    return false;
  }
  const int r = call(sql_, [&](ThrowStatusWrapper* s) { return cursor_->fetchNext(s, outBuf_.data()); });
  rowValid_ = (r == IStatus::RESULT_OK);
  if (!rowValid_) closeCursor();
  return rowValid_;
}

int64_t Statement::affectedRows() const {
  return int64_t(call(sql_, [&](ThrowStatusWrapper* s) { return stmt_->getAffectedRecords(s); }));
}

unsigned Statement::columnCount() const {
  return call(sql_, [&](ThrowStatusWrapper* s) { return outMeta_->getCount(s); });
}

unsigned Statement::column(std::string_view name) const {
  const std::string want = upper(name);
  const unsigned n = columnCount();
  for (unsigned i = 0; i < n; ++i) {
    const std::string alias = call(sql_, [&](ThrowStatusWrapper* s) { return std::string(outMeta_->getAlias(s, i)); });
    if (upper(alias) == want) return i;
  }
  throw DbError("no column " + std::string(name) + " in: " + sql_);
}

const unsigned char* Statement::colData(unsigned col) const {
  if (!rowValid_) throw DbError("no current row in: " + sql_);
  if (col >= columnCount()) throw DbError("column " + std::to_string(col) + " out of range in: " + sql_);
  return outBuf_.data() + call(sql_, [&](ThrowStatusWrapper* s) { return outMeta_->getOffset(s, col); });
}

bool Statement::isNull(unsigned col) const {
  colData(col);
  const unsigned off = call(sql_, [&](ThrowStatusWrapper* s) { return outMeta_->getNullOffset(s, col); });
  short n;
  std::memcpy(&n, outBuf_.data() + off, sizeof n);
  return n != 0;
}

namespace {
int64_t pow10(int n) {
  int64_t r = 1;
  while (n-- > 0) r *= 10;
  return r;
}
}  // namespace

Value Statement::get(unsigned col) const {
  const unsigned char* p = colData(col);
  if (isNull(col)) return Null{};
  unsigned type = 0;
  int scale = 0;
  unsigned length = 0;
  call(sql_, [&](ThrowStatusWrapper* s) {
    type = outMeta_->getType(s, col) & ~1u;
    scale = outMeta_->getScale(s, col);
    length = outMeta_->getLength(s, col);
  });
  auto scaled = [&](int64_t raw) -> Value {
    if (scale == 0) return raw;
    return double(raw) / double(pow10(-scale));
  };
  switch (type) {
    case SQL_SHORT: {
      int16_t v;
      std::memcpy(&v, p, sizeof v);
      return scaled(v);
    }
    case SQL_LONG: {
      int32_t v;
      std::memcpy(&v, p, sizeof v);
      return scaled(v);
    }
    case SQL_INT64: {
      int64_t v;
      std::memcpy(&v, p, sizeof v);
      return scaled(v);
    }
    case SQL_BOOLEAN:
      return int64_t(*p != 0);
    case SQL_FLOAT: {
      float v;
      std::memcpy(&v, p, sizeof v);
      return double(v);
    }
    case SQL_DOUBLE: {
      double v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
    case SQL_VARYING: {
      uint16_t len;
      std::memcpy(&len, p, sizeof len);
      return std::string(reinterpret_cast<const char*>(p + 2), std::min<unsigned>(len, length));
    }
    case SQL_TEXT: {
      std::string v(reinterpret_cast<const char*>(p), length);
      while (!v.empty() && v.back() == ' ') v.pop_back();
      return v;
    }
    case SQL_BLOB:
      return getBlob(col);
    default:
      throw DbError("column " + std::to_string(col) + " has a type this layer does not read (" +
                    std::to_string(type) + ") in: " + sql_);
  }
}

int64_t Statement::getInt(unsigned col) const {
  const Value v = get(col);
  if (const auto* n = std::get_if<int64_t>(&v)) return *n;
  if (const auto* d = std::get_if<double>(&v)) return int64_t(*d);
  if (std::holds_alternative<Null>(v)) return 0;
  throw DbError("column " + std::to_string(col) + " is not a number in: " + sql_);
}

double Statement::getDouble(unsigned col) const {
  const Value v = get(col);
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* n = std::get_if<int64_t>(&v)) return double(*n);
  if (std::holds_alternative<Null>(v)) return 0.0;
  throw DbError("column " + std::to_string(col) + " is not a number in: " + sql_);
}

std::string Statement::getString(unsigned col) const {
  const Value v = get(col);
  if (const auto* str = std::get_if<std::string>(&v)) return *str;
  if (std::holds_alternative<Null>(v)) return {};
  if (const auto* n = std::get_if<int64_t>(&v)) return std::to_string(*n);
  if (const auto* b = std::get_if<Blob>(&v)) return std::string(b->begin(), b->end());
  throw DbError("column " + std::to_string(col) + " is not text in: " + sql_);
}

Blob Statement::getBlob(unsigned col, size_t maxBytes) const {
  const unsigned char* p = colData(col);
  if (isNull(col)) return {};
  const unsigned type = call(sql_, [&](ThrowStatusWrapper* s) { return outMeta_->getType(s, col) & ~1u; });
  if (type != SQL_BLOB) throw DbError("column " + std::to_string(col) + " is not a blob in: " + sql_);
  ISC_QUAD id;
  std::memcpy(&id, p, sizeof id);
  Blob out;
  call(sql_, [&](ThrowStatusWrapper* s) {
    IBlob* blob = tr_->attachment().raw()->openBlob(s, tr_->raw(), &id, 0, nullptr);
    try {
      unsigned char seg[32768];
      for (;;) {
        unsigned got = 0;
        const int r = blob->getSegment(s, sizeof seg, seg, &got);
        if (r != IStatus::RESULT_OK && r != IStatus::RESULT_SEGMENT) break;
        if (out.size() + got > maxBytes)
          throw DbError("blob in column " + std::to_string(col) + " is longer than " + std::to_string(maxBytes) +
                        " bytes in: " + sql_);
        out.insert(out.end(), seg, seg + got);
      }
      blob->close(s);
    } catch (...) {
      blob->release();
      throw;
    }
  });
  return out;
}

// ---------------------------------------------------------------- Services

namespace {

// Runs one service action to its end, passing each output line on.
void runService(const std::string& what, const std::function<void(Xpb&)>& fill, const ServiceProgress& progress) {
  ensureLockFolder();
  Xpb attach(IXpbBuilder::SPB_ATTACH);
  attach.str(isc_spb_user_name, "SYSDBA");
  attach.str(isc_spb_config, "Providers=Engine12");
  IService* svc = call(what, [&](ThrowStatusWrapper* s) {
    return master()->getDispatcher()->attachServiceManager(s, "service_mgr", attach.length(), attach.data());
  });
  struct SvcGuard {
    IService* svc;
    ~SvcGuard() {
      Status st;
      try {
        svc->detach(&st.w);
      } catch (...) {
        svc->release();
      }
    }
  } guard{svc};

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

std::string ValueText(const Value& v, int digits) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* n = std::get_if<int64_t>(&v)) return std::to_string(*n);
  if (const auto* d = std::get_if<double>(&v)) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*g", digits, *d);
    return buf;
  }
  return {};
}

}  // namespace zk::db::fb
