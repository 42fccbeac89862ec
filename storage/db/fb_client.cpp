/*
 * Wraps the Firebird object API for the embedded engine in three RAII types. An Attachment owns a
 * database connection, a Transaction runs on an Attachment, and a Statement is prepared in a
 * Transaction. A Statement keeps a pointer to its Transaction and a Transaction keeps one to its
 * Attachment, so each must outlive what was made from it. A use runs prepare, parameter set,
 * execute, then next and the getters for each row, and finally commit; a Transaction that was not
 * committed is rolled back when destroyed. Parameters travel as Value variants that execute turns
 * into an input message of matching types, writing blobs first, and rows are decoded from one
 * fixed output buffer.
 */
#include "storage/db/fb_client.h"

#include <firebird/Interface.h>
#include <ibase.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "storage/db/fb_internal.h"
#include "core/text_format.h"

namespace zk::db::fb {

using namespace Firebird;
using detail::call;
using detail::finish;
using detail::master;
using detail::Xpb;

namespace detail {

// Fetched once, on first use, and kept for the process; a function-local static makes that first
// initialisation thread-safe.
IMaster* master() {
  static IMaster* m = fb_get_master_interface();
  return m;
}

IUtil* util() { return master()->getUtilInterface(); }

// formatStatus gives the readable text, which is kept both with the where prefix and bare. The
// collected codes let callers test for one specific error through FbError::has.
FbError toError(const FbException& e, std::string_view where) {
  char buf[2048];
  util()->formatStatus(buf, sizeof buf, e.getStatus());
  std::vector<intptr_t> codes;
  // The status vector is a list of clusters: tag, then one value (two for
  // isc_arg_cstring); isc_arg_gds clusters carry the error codes.
  const ISC_STATUS* v = e.getStatus()->getErrors();
  // i < 64 bounds the walk even when no isc_arg_end is found.
  for (size_t i = 0; v && v[i] != isc_arg_end && i < 64;) {
    const ISC_STATUS tag = v[i];
    if (tag == isc_arg_gds) codes.push_back(intptr_t(v[i + 1]));
    i += (tag == isc_arg_cstring) ? 3 : 2;
  }
  std::string msg(buf);
  if (!where.empty()) msg = std::string(where) + ": " + msg;
  return FbError(std::move(msg), std::move(codes), buf);
}

// Every builder call goes through call with the same context, so a failing insert throws instead
// of leaving a partial block.
Xpb::Xpb(unsigned kind) {
  call("parameter block", [&](ThrowStatusWrapper* s) { b_ = util()->getXpbBuilder(s, kind, nullptr, 0); });
}
void Xpb::str(unsigned char tag, const std::string& v) {
  call("parameter block", [&](ThrowStatusWrapper* s) { b_->insertString(s, tag, v.c_str()); });
}
void Xpb::num(unsigned char tag, int v) {
  call("parameter block", [&](ThrowStatusWrapper* s) { b_->insertInt(s, tag, v); });
}
void Xpb::tag(unsigned char t) {
  call("parameter block", [&](ThrowStatusWrapper* s) { b_->insertTag(s, t); });
}
// Read after the last insert; create and open pass length and data straight to the dispatcher.
unsigned Xpb::length() {
  return call("parameter block", [&](ThrowStatusWrapper* s) { return b_->getBufferLength(s); });
}
const unsigned char* Xpb::data() {
  return call("parameter block", [&](ThrowStatusWrapper* s) { return b_->getBuffer(s); });
}

}  // namespace detail

namespace {

// Connection parameters shared by create and open: the user name only (the
// embedded engine checks no password), UTF8 on the wire, and the local
// engine as the only provider so a missing file never turns into a network
// attempt.
void commonDpb(Xpb& dpb) {
  dpb.str(isc_dpb_user_name, "SYSDBA");
  dpb.str(isc_dpb_lc_ctype, "UTF8");
  dpb.str(isc_dpb_config, "Providers=Engine12");
}

}  // namespace

// A linear search over the gds codes that toError collected.
bool FbError::has(intptr_t code) const { return std::find(codes_.begin(), codes_.end(), code) != codes_.end(); }
bool FbError::alreadyOpened() const { return has(isc_already_opened); }

// Points the engine's lock files at a per-user folder unless FIREBIRD_LOCK is already set. The
// base is the first of XDG_RUNTIME_DIR, XDG_CACHE_HOME, HOME/.cache that is set, else a temp
// folder named after the uid. With XDG_RUNTIME_DIR set, the folder is
// $XDG_RUNTIME_DIR/zk/firebird. A failing create_directories is ignored, and setenv never replaces
// an existing value.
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
  // Errors from the detach are swallowed, since a destructor must not throw.
  try {
    close();
  } catch (...) {
  }
}

Attachment::Attachment(IAttachment* a) : att_(a) {}

Attachment::Attachment(Attachment&& o) noexcept = default;

// Closes the current connection first, ignoring its errors, and then takes o's.
Attachment& Attachment::operator=(Attachment&& o) noexcept {
  if (this != &o) {
    try {
      close();
    } catch (...) {
    }
    att_ = std::move(o.att_);
  }
  return *this;
}

// A new database gets the given page size and forced-writes setting, SQL dialect 3 and UTF8 as its
// character set.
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

// Without forcedWrites, the setting stored in the database stays as it is.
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
  // The handle is dropped whatever the detach answers.
  Ref<IAttachment> a = std::move(att_);
  if (a) finish(a, "closing database", [](IAttachment* p, ThrowStatusWrapper* s) { p->detach(s); });
}

// Runs one statement in its own transaction. If the statement fails, tr is destroyed uncommitted
// and rolled back.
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
  // Checked before startTransaction, so a closed Attachment gives a DbError, not an engine error.
  if (!att.isOpen()) throw DbError("starting a transaction: the database is not open");
  tra_ = Ref<ITransaction>(
      call("starting transaction", [&](ThrowStatusWrapper* s) { return att.raw()->startTransaction(s, 0, nullptr); }));
}

Transaction::~Transaction() {
  // A transaction that still holds its handle was never ended, so it is rolled back here with
  // errors ignored.
  if (!tra_) return;
  try {
    rollback();
  } catch (...) {
  }
}

void Transaction::commit() {
  if (!tra_) throw DbError("commit: the transaction has ended");
  // On failure the transaction stays active; the destructor rolls it back.
  finish(tra_, "commit", [](ITransaction* t, ThrowStatusWrapper* s) { t->commit(s); });
}

void Transaction::rollback() {
  // Moved out first, so the handle is gone even when the rollback fails, and a second rollback
  // does nothing.
  Ref<ITransaction> t = std::move(tra_);
  if (t) finish(t, "rollback", [](ITransaction* p, ThrowStatusWrapper* s) { p->rollback(s); });
}

// ---------------------------------------------------------------- Statement

Statement::Statement(Transaction& tr, std::string_view sql) : tr_(&tr), sql_(sql) {
  if (!tr.active()) throw DbError("prepare: the transaction has ended");
  // The whole prepare runs under call with the SQL text as context, so a syntax error names its
  // statement.
  call(sql_, [&](ThrowStatusWrapper* s) {
    stmt_ = Ref<IStatement>(
        tr.attachment().raw()->prepare(s, tr.raw(), 0, sql_.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA));
    inMeta_ = Ref<IMessageMetadata>(stmt_->getInputMetadata(s));
    outMeta_ = Ref<IMessageMetadata>(stmt_->getOutputMetadata(s));
    hasCursor_ = (stmt_->getFlags(s) & IStatement::FLAG_HAS_CURSOR) != 0;
    // One Value slot for each ? placeholder, to be filled through param().
    params_.resize(inMeta_->getCount(s));
    // One output buffer holds the current row; each fetch overwrites it.
    outBuf_.assign(outMeta_->getMessageLength(s), 0);
    cols_.resize(outMeta_->getCount(s));
    // The low bit of a type is the nullable flag; clearing it lets get() switch on the plain
    // types.
    for (unsigned i = 0; i < cols_.size(); ++i)
      cols_[i] = {outMeta_->getType(s, i) & ~1u, outMeta_->getScale(s, i), outMeta_->getLength(s, i),
                  outMeta_->getOffset(s, i), outMeta_->getNullOffset(s, i)};
  });
}

Statement::~Statement() {
  try {
    closeCursor();
  } catch (...) {
  }
}

Value& Statement::param(unsigned i) {
  if (i >= params_.size())
    throw DbError("parameter " + std::to_string(i) + " out of range (" + std::to_string(params_.size()) +
                  " in: " + sql_ + ")");
  return params_[i];
}

void Statement::closeCursor() {
  // Clearing both flags makes the getters throw, and next() return false, until the next execute.
  rowValid_ = false;
  pendingRow_ = false;
  Ref<IResultSet> c = std::move(cursor_);
  if (c) finish(c, "closing cursor", [](IResultSet* r, ThrowStatusWrapper* s) { r->close(s); });
}

namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;  // not every compiler deduces it for aggregates yet

// Writes bytes into a new blob of the transaction and gives its id.
ISC_QUAD putBlob(ThrowStatusWrapper* s, Transaction& tr, std::span<const uint8_t> bytes) {
  ISC_QUAD id{};
  Ref<IBlob> blob(tr.attachment().raw()->createBlob(s, tr.raw(), &id, 0, nullptr));
  for (size_t off = 0; off < bytes.size();) {
    const unsigned n = unsigned(std::min<size_t>(bytes.size() - off, 65535));
    blob->putSegment(s, n, bytes.data() + off);
    off += n;
  }
  blob->close(s);  // releases on success
  // forget stops Ref from releasing the interface a second time after close.
  blob.forget();
  return id;
}

// One parameter as it goes into the input message: its bytes (none for
// null) and, for a text, the two-byte length before them.
struct Encoded {
  // A null data marks a null parameter. For a blob, data points at blobId inside this Encoded,
  // which is why enc is sized once and never grows.
  const void* data = nullptr;
  size_t size = 0;
  bool varying = false;
  ISC_QUAD blobId{};
};

}  // namespace

void Statement::execute() {
  // Any open cursor is closed first, so a statement can be executed again with new parameters.
  closeCursor();
  call(sql_, [&](ThrowStatusWrapper* s) {
    // Describe the message by the values we send, so the engine converts to
    // the column types and no value is ever formatted into the SQL text.
    // Each value is visited once: it sets its type and says what to copy.
    Ref<IMetadataBuilder> b(inMeta_->getBuilder(s));
    std::vector<Encoded> enc(params_.size());
    for (unsigned i = 0; i < params_.size(); ++i) {
      Encoded& e = enc[i];
      std::visit(Overloaded{
                     [&](const Null&) { b->setType(s, i, inMeta_->getType(s, i) | 1); },  // its type, allow null
                     [&](const int64_t& n) {
                       // Adding 1 sets the nullable bit, so every parameter has a null indicator
                       // to write.
                       b->setType(s, i, SQL_INT64 + 1);
                       b->setScale(s, i, 0);
                       b->setLength(s, i, sizeof n);
                       // e points into params_, which stays unchanged until the message is filled
                       // below.
                       e = {&n, sizeof n};
                     },
                     [&](const double& d) {
                       b->setType(s, i, SQL_DOUBLE + 1);
                       b->setScale(s, i, 0);
                       b->setLength(s, i, sizeof d);
                       e = {&d, sizeof d};
                     },
                     [&](const std::string& str) {
                       // Rejected before anything is sent to the engine.
                       if (str.size() > 32765) throw DbError("text parameter longer than 32765 bytes in: " + sql_);
                       b->setType(s, i, SQL_VARYING + 1);
                       b->setCharSet(s, i, 4);  // UTF8
                       // The declared length is never 0: an empty text is declared as 1 byte and
                       // sent with a length prefix of 0.
                       b->setLength(s, i, unsigned(std::max<size_t>(str.size(), 1)));
                       e = {str.data(), str.size(), true};
                     },
                     [&](const Blob& bl) {
                       b->setType(s, i, SQL_BLOB + 1);
                       b->setSubType(s, i, 0);
                       b->setLength(s, i, sizeof(ISC_QUAD));
                       // The blob is written now, inside tr_, before the statement runs.
                       e.blobId = putBlob(s, *tr_, bl);
                       e.data = &e.blobId;
                       e.size = sizeof e.blobId;
                     },
                 },
                 params_[i]);
    }
    Ref<IMessageMetadata> meta(b->getMetadata(s));
    std::vector<unsigned char> in(meta->getMessageLength(s), 0);
    for (unsigned i = 0; i < params_.size(); ++i) {
      const Encoded& e = enc[i];
      unsigned char* p = in.data() + meta->getOffset(s, i);
      // Only Null leaves data empty; an empty string or an empty blob is still sent as a non-null
      // value.
      const short nul = e.data ? 0 : -1;
      std::memcpy(in.data() + meta->getNullOffset(s, i), &nul, sizeof nul);
      if (e.varying) {
        const uint16_t len = uint16_t(e.size);
        std::memcpy(p, &len, sizeof len);
        p += sizeof len;
      }
      if (e.size) std::memcpy(p, e.data, e.size);
    }
    // A statement with a cursor opens it. Any other statement runs once, and when it has output,
    // as an INSERT with RETURNING does, it leaves one row in outBuf_ for next() to hand out.
    if (hasCursor_) {
      cursor_ = Ref<IResultSet>(stmt_->openCursor(s, tr_->raw(), meta.get(), in.data(), outMeta_.get(), 0));
    } else {
      stmt_->execute(s, tr_->raw(), meta.get(), in.data(), outMeta_.get(), outBuf_.data());
      pendingRow_ = outMeta_->getCount(s) > 0;
    }
  });
}

bool Statement::next() {
  // A row left by execute is handed out once, without a fetch.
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
  // At the end of the rows the cursor is closed, so later calls return false without calling the
  // engine.
  if (!rowValid_) closeCursor();
  return rowValid_;
}

int64_t Statement::affectedRows() const {
  return int64_t(call(sql_, [&](ThrowStatusWrapper* s) { return stmt_->getAffectedRecords(s); }));
}

unsigned Statement::columnCount() const { return unsigned(cols_.size()); }

// Matches output aliases case-insensitively in ASCII, asking the metadata for each column in turn;
// the first match wins.
unsigned Statement::column(std::string_view name) const {
  const std::string want = AsciiUpper(name);
  const unsigned n = columnCount();
  for (unsigned i = 0; i < n; ++i) {
    const std::string alias = call(sql_, [&](ThrowStatusWrapper* s) { return std::string(outMeta_->getAlias(s, i)); });
    if (AsciiUpper(alias) == want) return i;
  }
  throw DbError("no column " + std::string(name) + " in: " + sql_);
}

const unsigned char* Statement::colData(unsigned col) const {
  // Every getter goes through here, so reading without a current row, or past the last column,
  // throws.
  if (!rowValid_) throw DbError("no current row in: " + sql_);
  if (col >= cols_.size()) throw DbError("column " + std::to_string(col) + " out of range in: " + sql_);
  return outBuf_.data() + cols_[col].offset;
}

bool Statement::isNull(unsigned col) const {
  // Called only for its checks.
  colData(col);
  short n;
  std::memcpy(&n, outBuf_.data() + cols_[col].nullOffset, sizeof n);
  return n != 0;
}

namespace {
int64_t pow10(int n) {
  int64_t r = 1;
  while (n-- > 0) r *= 10;
  return r;
}
}  // namespace

// Scaled integers come back as doubles: a raw 12345 with scale -2 gives 123.45, while scale 0
// keeps the int64_t.
Value Statement::get(unsigned col) const {
  const unsigned char* p = colData(col);
  if (isNull(col)) return Null{};
  const unsigned type = cols_[col].type;
  const int scale = cols_[col].scale;
  const unsigned length = cols_[col].length;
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
      // The length prefix is clamped to the declared length, so the read stays inside the column.
      return std::string(reinterpret_cast<const char*>(p + 2), std::min<unsigned>(len, length));
    }
    case SQL_TEXT: {
      // CHAR columns are blank-padded. All trailing spaces are stripped, real ones included.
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
  // Doubles are truncated toward zero, so 2.9 gives 2; null reads as 0.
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
  // Blob bytes are returned as text; a double column throws.
  if (const auto* str = std::get_if<std::string>(&v)) return *str;
  if (std::holds_alternative<Null>(v)) return {};
  if (const auto* n = std::get_if<int64_t>(&v)) return std::to_string(*n);
  if (const auto* b = std::get_if<Blob>(&v)) return std::string(b->begin(), b->end());
  throw DbError("column " + std::to_string(col) + " is not text in: " + sql_);
}

// Reads the whole blob in pieces of up to 32768 bytes. RESULT_SEGMENT means a piece of a longer
// segment, and the loop continues; any other result, such as end of data, ends it. The size check
// runs before each append, so out never exceeds maxBytes.
Blob Statement::getBlob(unsigned col, size_t maxBytes) const {
  const unsigned char* p = colData(col);
  if (isNull(col)) return {};
  if (cols_[col].type != SQL_BLOB) throw DbError("column " + std::to_string(col) + " is not a blob in: " + sql_);
  ISC_QUAD id;
  std::memcpy(&id, p, sizeof id);
  Blob out;
  call(sql_, [&](ThrowStatusWrapper* s) {
    Ref<IBlob> blob(tr_->attachment().raw()->openBlob(s, tr_->raw(), &id, 0, nullptr));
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
    blob->close(s);  // releases on success
    blob.forget();
  });
  return out;
}

// Null and blob values give an empty string. With 15 digits, 1.0 / 3 prints as 0.333333333333333
// and 0.1 as 0.1.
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
