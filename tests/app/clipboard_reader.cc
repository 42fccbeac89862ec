// Prints, between brackets, the text another program put on the X clipboard
// ("clipboard": Ctrl+C on a grid cell or a list entry) or in the primary
// selection ("selection": a label's text picked with the mouse), so that the
// program checks under X read what the program shows. "clear" empties both
// first, so that a read after the next copy cannot return an older text.
// The display is the one in DISPLAY.
#include <QClipboard>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  const char* what = argc > 1 ? argv[1] : "clipboard";
  QGuiApplication app(argc, argv);
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (std::strcmp(what, "clear") == 0) {
    // Owned by this program for a moment; once it ends, there is no text.
    clipboard->setText(QString(), QClipboard::Clipboard);
    clipboard->setText(QString(), QClipboard::Selection);
    return 0;
  }
  const bool selection = std::strcmp(what, "selection") == 0;
  const QString text = clipboard->text(selection ? QClipboard::Selection : QClipboard::Clipboard);
  std::printf("[%s]\n", text.toUtf8().constData());
  return 0;
}
