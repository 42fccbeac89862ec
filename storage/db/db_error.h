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

// A structured blob was shorter than a field being read, or held a count that
// cannot be right.
class BlobReadError : public DbError {
 public:
  using DbError::DbError;
};

}  // namespace zk::db
