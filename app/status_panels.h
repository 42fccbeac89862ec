#pragma once
// The status bar's panel texts: an optional "!color:" + six hex digits prefix
// (read as $00BBGGRR) gives the text colour, and every panel but the first is
// as wide as its shown text; the first takes what is left.
#include <QColor>
#include <QFontMetrics>
#include <QString>
#include <vector>

namespace zk::app {

struct TPanelText {
  QString shown;  // without the prefix and what precedes it
  bool hasColor = false;
  int bgr = 0;  // the stored colour form; 0 (black) when the digits are malformed
};

TPanelText SplitColorPrefix(const QString& text);

// The colour to paint: the prefix's, else the bar's own text colour.
QColor PanelTextColor(const TPanelText& t, const QColor& fallback);

// What a panel of panelWidth shows of its text (drawn 5 px in): the whole
// text, or its start and "..." where it would run over the next panel.
QString PanelShownText(const TPanelText& t, const QFontMetrics& fm, int panelWidth);

// Widths of all panels for a bar of barWidth: panel i > 0 gets its text width
// + 2 * vertical border + 2 * gap + 10; panel 0 the remainder (never below 0).
std::vector<int> PanelWidths(const std::vector<QString>& texts, const QFontMetrics& fm, int barWidth,
                             int verticalBorder, int gap);

}  // namespace zk::app
