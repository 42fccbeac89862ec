#pragma once
// Files the user asked for, written by Qt's writers (pictures, PDF, SVG,
// text) through the program's one atomic file writer (zk::AtomicFile), and
// the report of a write that failed.
#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class QWidget;

namespace zk {
class AtomicFile;
}  // namespace zk

namespace zk::ui {

class ICustomZK2MainForm;

// A write-only device over an AtomicFile: what Qt writes into it goes to a
// temporary file beside path, and Commit moves it into place. The first
// failed write fails the device (writeData returns -1 from then on) and
// keeps the failure for Commit, so a writer that ignores its device's
// errors still cannot leave a short file behind.
class TAtomicFileDevice final : public QIODevice {
 public:
  explicit TAtomicFileDevice(const QString& path);  // opened when the temporary file could be made
  ~TAtomicFileDevice() override;                    // without Commit, nothing is left behind

  // Moves the complete file into place; false when it cannot be (Failure says why).
  bool Commit();
  // "Cannot write '<path>': <the system's reason>"; empty while all went well.
  const QString& Failure() const { return failure_; }
  // A failure found by the caller (an encoder that gave up): fails the device.
  void Fail(const QString& reason);

  bool isSequential() const override { return true; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 len) override;

 private:
  bool flushPending();
  void failWith(const QString& text);

  QString path_;
  std::unique_ptr<AtomicFile> file_;
  std::vector<uint8_t> pending_;  // small writes gathered into larger ones
  QString failure_;
};

// Writes the file at path through fill, whole or not at all. fill returns
// an empty text when it wrote everything, else what went wrong. The result
// is empty on success, else the failure, naming the file.
QString WriteFileAtomically(const QString& path, const std::function<QString(QIODevice&)>& fill);
QString WriteFileAtomically(const QString& path, std::string_view bytes);

// Shows a file that could not be written: through the main window (message
// form, status bar, system log) when there is one, else in a message box
// over parent.
void ReportFileFailure(ICustomZK2MainForm* mainForm, QWidget* parent, const QString& text);

}  // namespace zk::ui
