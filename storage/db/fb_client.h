#pragma once
// A thin C++ layer over the Firebird 3 OO API, embedded engine only.
//
// Paths are plain absolute file names (never "host:"), and every attachment
// and service asks for the Engine12 provider, so nothing ever talks to a
// server over the network. Embedded access checks no password, so none is
// sent. Every value reaches SQL as a bound parameter: statements take typed
// parameters by position and never splice values into the text.
//
// Errors surface as FbError, which carries Firebird's formatted status text
// and its error codes. Backup and restore, through the engine's services
// manager, are in fb_services.h.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "storage/db/db_error.h"

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
}  // namespace Firebird

namespace zk::db::fb {

// Owns one reference to a Firebird interface and releases it when it goes,
// also on every error path. The release is bound where the handle is filled
// (where the interface's type is complete), so the handle can live in this
// header, which names the interfaces without their definitions.
template <typename T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(T* p) : p_(p), release_(p ? &releaseOf : nullptr) {}
  ~Ref() { reset(); }
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)), release_(o.release_) {}
  Ref& operator=(Ref&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
      release_ = o.release_;
    }
    return *this;
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() {
    if (T* p = std::exchange(p_, nullptr)) release_(p);
  }
  // Lets go without releasing: for calls that end the object and release it
  // themselves when they succeed (detach, close, commit).
  void forget() { p_ = nullptr; }

 private:
  static void releaseOf(T* p) { p->release(); }
  T* p_ = nullptr;
  void (*release_)(T*) = nullptr;
};

class FbError : public DbError {
 public:
  FbError(std::string message, std::vector<intptr_t> codes, std::string engineText = {})
      : DbError(std::move(message)), codes_(std::move(codes)), engineText_(std::move(engineText)) {}
  // Firebird's formatted status alone, without the statement or step that
  // met it (what() has both).
  const std::string& engineText() const { return engineText_; }
  // The Firebird error codes (isc_*) in the status vector, in order.
  const std::vector<intptr_t>& codes() const { return codes_; }
  bool has(intptr_t code) const;
  // The file is open in another process: the embedded engine allows one
  // process per database file.
  bool alreadyOpened() const;

 private:
  std::vector<intptr_t> codes_;
  std::string engineText_;
};

// Sets FIREBIRD_LOCK to a per-user folder (created when missing) unless it is
// set already. Must run before the first call into the client library; the
// engine otherwise uses a shared folder under /tmp that a second OS user
// cannot write.
void ensureLockFolder();

class Transaction;
class Statement;

class Attachment {
 public:
  Attachment() = default;
  ~Attachment();
  Attachment(Attachment&& o) noexcept;
  Attachment& operator=(Attachment&& o) noexcept;
  Attachment(const Attachment&) = delete;
  Attachment& operator=(const Attachment&) = delete;

  // Creates a new database file (dialect 3, UTF8 default character set).
  // forcedWrites is stored in the file: with it every commit waits for the
  // disk. Turning it off is meant for building a file that is thrown away
  // when the build does not finish.
  static Attachment create(const std::filesystem::path& file, int pageSize = 4096, bool forcedWrites = true);
  // Opens a database; forcedWrites, when given, changes the file's setting.
  static Attachment open(const std::filesystem::path& file, std::optional<bool> forcedWrites = std::nullopt);

  bool isOpen() const { return bool(att_); }
  // Detaches; errors on detach are reported, the handle is dropped either way.
  void close();

  // Runs one statement in its own transaction and commits it. Meant for DDL,
  // which Firebird applies only at commit.
  void executeImmediate(std::string_view sql);

  Firebird::IAttachment* raw() const { return att_.get(); }

 private:
  explicit Attachment(Firebird::IAttachment* a);
  Ref<Firebird::IAttachment> att_;
};

class Transaction {
 public:
  explicit Transaction(Attachment& att);
  ~Transaction();  // rolls back when neither committed nor rolled back
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void commit();
  void rollback();
  bool active() const { return bool(tra_); }

  Attachment& attachment() const { return *att_; }
  Firebird::ITransaction* raw() const { return tra_.get(); }

 private:
  Attachment* att_;
  Ref<Firebird::ITransaction> tra_;
};

struct Null {
  bool operator==(const Null&) const = default;
};
using Blob = std::vector<uint8_t>;
using Value = std::variant<Null, int64_t, double, std::string, Blob>;

// The text of a value: a string as it is, a number in decimal (a double to
// `digits` significant digits), "" for null and blobs.
std::string ValueText(const Value& v, int digits);

// One prepared statement bound to a transaction. Parameters are set by
// zero-based position; columns are read by zero-based position or by name.
//   Statement s(tr, "SELECT ID FROM T WHERE X = ?");
//   s.set(0, 5); s.execute(); while (s.next()) s.getInt(0);
// An INSERT ... RETURNING gives its one row through next() as well.
class Statement {
 public:
  Statement(Transaction& tr, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  unsigned paramCount() const { return unsigned(params_.size()); }
  void setNull(unsigned i) { param(i) = Null{}; }
  void set(unsigned i, int64_t v) { param(i) = v; }
  void set(unsigned i, int32_t v) { param(i) = int64_t(v); }
  void set(unsigned i, double v) { param(i) = v; }
  void set(unsigned i, std::string_view utf8) { param(i) = std::string(utf8); }
  void set(unsigned i, const char* utf8) { param(i) = std::string(utf8); }
  void set(unsigned i, const std::string& utf8) { param(i) = utf8; }
  void setBlob(unsigned i, std::span<const uint8_t> bytes) { param(i) = Blob(bytes.begin(), bytes.end()); }
  void set(unsigned i, const Value& v) { param(i) = v; }

  // Executes with the parameters set so far. For a query this opens the
  // cursor; walk it with next().
  void execute();
  // Moves to the next row; false at the end.
  bool next();
  // Rows changed by the last execute (insert, update, delete).
  int64_t affectedRows() const;

  unsigned columnCount() const;
  // Zero-based index of a column by its alias (case-insensitive); throws when
  // there is none.
  unsigned column(std::string_view name) const;
  bool isNull(unsigned col) const;
  int64_t getInt(unsigned col) const;      // 0 when null
  double getDouble(unsigned col) const;    // 0.0 when null
  std::string getString(unsigned col) const;  // "" when null; CHAR is right-trimmed
  // Reads a blob column whole. Fails when it is longer than maxBytes, so a
  // damaged file cannot make us allocate without limit.
  Blob getBlob(unsigned col, size_t maxBytes = 64u << 20) const;
  Value get(unsigned col) const;

 private:
  Value& param(unsigned i);
  void closeCursor();
  const unsigned char* colData(unsigned col) const;

  // An output column as the engine lays it out in outBuf_, read once at
  // prepare so that reading a row asks the engine nothing.
  struct Column {
    unsigned type = 0;  // without the nullable bit
    int scale = 0;
    unsigned length = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
  };

  Transaction* tr_;
  std::string sql_;
  Ref<Firebird::IStatement> stmt_;
  Ref<Firebird::IMessageMetadata> inMeta_;
  Ref<Firebird::IMessageMetadata> outMeta_;
  Ref<Firebird::IResultSet> cursor_;
  std::vector<Value> params_;
  std::vector<unsigned char> outBuf_;
  std::vector<Column> cols_;
  bool hasCursor_ = false;
  bool pendingRow_ = false;  // a RETURNING row waiting for next()
  bool rowValid_ = false;
};

}  // namespace zk::db::fb
