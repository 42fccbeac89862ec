#pragma once
// Errors of the database module. Every failure of the database layer is a
// DbError (or derived), so callers can catch one type and show its message.
#include <stdexcept>
#include <string>

namespace zk::db {

class DbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The database file is held by another process of the program. Nothing was
// changed on disk.
class DbInUseError : public DbError {
 public:
  using DbError::DbError;
};

// The database file opens, but what it holds could not be read: a damaged
// page, not an older or newer schema. The module closed it without writing
// and left it where it is; what to tell the user is the caller's choice.
class DbDamagedError : public DbError {
 public:
  DbDamagedError(const std::string& path, const std::string& engineText)
      : DbError("the database " + path + " is damaged: " + engineText), engineText_(engineText) {}
  // The engine's own account of what it could not read.
  const std::string& engineText() const { return engineText_; }

 private:
  std::string engineText_;
};

// A settings cell is there but could not be read. The cell the caller passed
// holds its defaults.
class DbConfigReadError : public DbError {
 public:
  DbConfigReadError(int role, const std::string& engineText)
      : DbError("the settings cell of role " + std::to_string(role) + " could not be read: " + engineText),
        engineText_(engineText) {}
  const std::string& engineText() const { return engineText_; }

 private:
  std::string engineText_;
};

// A write refused because the open database has another schema version: it
// is moved aside when closed, so rows written now would leave with it.
class DbNotCompatibleError : public DbError {
 public:
  using DbError::DbError;
};

// A structured blob was shorter than a field being read, or held a count that
// cannot be right.
class BlobReadError : public DbError {
 public:
  using DbError::DbError;
};

}  // namespace zk::db
