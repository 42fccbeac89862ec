/*
 * Wraps AtomicFile in a write-only QIODevice and builds a whole-or-nothing file write on top of
 * it. Writes gather in pending_ and are handed to the file once about 64 KiB has built up; Commit
 * flushes the remainder before moving the file into place. Any FileError becomes the device's
 * failure through failWith, which drops the AtomicFile, so every later write and Commit fails.
 * WriteFileAtomically runs the caller's fill over a device and commits only when neither the
 * device nor fill reported a failure.
 */
#include "ui/file_writes.h"

#include <QMessageBox>
#include <QWidget>

#include "core/files.h"
#include "ui/frames/main_form_intf.h"

namespace zk::ui {

namespace {

// Writes reach the file in pieces of about this size.
constexpr size_t kGatherBytes = size_t(64) << 10;

}  // namespace

// If AtomicFile throws, open is never reached. The device stays closed with failure_ set, and
// WriteFileAtomically checks isOpen first.
TAtomicFileDevice::TAtomicFileDevice(const QString& path) : path_(path) {
  try {
    file_ = std::make_unique<AtomicFile>(path.toStdString());
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  } catch (const FileError& e) {
    failWith(QString::fromStdString(e.what()));
  }
}

TAtomicFileDevice::~TAtomicFileDevice() = default;

void TAtomicFileDevice::Fail(const QString& reason) {
  // Only the first failure is kept; later calls change nothing.
  if (failure_.isEmpty()) failWith(QStringLiteral("Cannot write '%1': %2").arg(path_, reason));
}

void TAtomicFileDevice::failWith(const QString& text) {
  failure_ = text;
  setErrorString(failure_);
  file_.reset();  // the temporary file goes at once
}

bool TAtomicFileDevice::flushPending() {
  if (pending_.empty()) return true;
  try {
    file_->Write(pending_);
    pending_.clear();
    return true;
  } catch (const FileError& e) {
    failWith(QString::fromStdString(e.what()));
    return false;
  }
}

qint64 TAtomicFileDevice::writeData(const char* data, qint64 len) {
  // After a failure file_ is null, and -1 tells Qt's writers that the write failed.
  if (!failure_.isEmpty() || !file_) return -1;
  if (len <= 0) return 0;
  pending_.insert(pending_.end(), reinterpret_cast<const uint8_t*>(data),
                  reinterpret_cast<const uint8_t*>(data) + len);
  // Example: sixteen 4 KiB writes reach the file as one 64 KiB piece. A single write larger than
  // that is passed on whole, not split.
  if (pending_.size() >= kGatherBytes && !flushPending()) return -1;
  return len;
}

bool TAtomicFileDevice::Commit() {
  if (!failure_.isEmpty() || !file_) return false;
  if (!flushPending()) return false;
  try {
    file_->Commit();
  } catch (const FileError& e) {
    failWith(QString::fromStdString(e.what()));
    return false;
  }
  // Closing after the move stops the device from taking further writes.
  close();
  return true;
}

QString WriteFileAtomically(const QString& path, const std::function<QString(QIODevice&)>& fill) {
  TAtomicFileDevice device(path);
  if (!device.isOpen()) return device.Failure();
  // A null fill leaves nothing pending, so Commit produces an empty file.
  const QString reason = fill ? fill(device) : QString();
  // A failed write of the device comes first: it says what the system said.
  if (!device.Failure().isEmpty()) return device.Failure();
  if (!reason.isEmpty()) {
    // Failing the device drops the temporary file, so nothing is left at path.
    device.Fail(reason);
    return device.Failure();
  }
  return device.Commit() ? QString() : device.Failure();
}

QString WriteFileAtomically(const QString& path, std::string_view bytes) {
  return WriteFileAtomically(path, [bytes](QIODevice& d) {
    // Any short count counts as a failure. The device's errorString holds the text set by
    // failWith.
    return d.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()) ? QString()
                                                                                  : d.errorString();
  });
}

void ReportFileFailure(ICustomZK2MainForm* mainForm, QWidget* parent, const QString& text) {
  if (mainForm) {
    // All file failures share this textId, so a newer one replaces the earlier line.
    mainForm->ReportFailure(QStringLiteral("FILE_WRITE"), text);
    return;
  }
  QMessageBox::critical(parent, parent ? parent->windowTitle() : QString(), text, QMessageBox::Ok);
}

}  // namespace zk::ui
