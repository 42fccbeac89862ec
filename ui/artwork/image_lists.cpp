/*
 * Builds the nine image lists at the sizes in the artwork table and fills them from the sheet. The
 * constructor names each list after its table entry. List maps an id to its member. Fill loads the
 * picture once and hands each strip to AddPngStripImage, with the list that List picks for it, so
 * a list's image indices follow the order of its strips in the table.
 */
#include "ui/artwork/image_lists.h"

#include <QImage>

namespace zk::ui {

using artwork::Info;
using artwork::ListId;

// The tray, glyph, status and panel lists are given 16 x 16 here, the same size the table gives
// them.
TImageLists::TImageLists(QObject* parent)
    : QObject(parent),
      ilRadioButtons(Info(ListId::RadioButtons).width, Info(ListId::RadioButtons).height, this),
      ilTrayIcon(16, 16, this),
      ilGlyphs(16, 16, this),
      ilStatuses(16, 16, this),
      ilPanelButtons(16, 16, this),
      ilEditButtons(Info(ListId::EditButtons).width, Info(ListId::EditButtons).height, this),
      ilDialog64(Info(ListId::Dialog64).width, Info(ListId::Dialog64).height, this),
      ilHexDec(Info(ListId::HexDec).width, Info(ListId::HexDec).height, this),
      il8x8(Info(ListId::Img8x8).width, Info(ListId::Img8x8).height, this) {
  setObjectName(QStringLiteral("DBM"));
  for (const auto& l : artwork::kLists) List(l.id).setObjectName(QString::fromLatin1(l.name));
}

ImageList& TImageLists::List(ListId id) {
  switch (id) {
    case ListId::RadioButtons: return ilRadioButtons;
    case ListId::TrayIcon: return ilTrayIcon;
    case ListId::Glyphs: return ilGlyphs;
    case ListId::Statuses: return ilStatuses;
    case ListId::PanelButtons: return ilPanelButtons;
    case ListId::EditButtons: return ilEditButtons;
    case ListId::Dialog64: return ilDialog64;
    case ListId::HexDec: return ilHexDec;
    case ListId::Img8x8: return il8x8;
  }
  // Reached only for an id outside the enum's values.
  return ilGlyphs;
}

bool TImageLists::Fill(const QString& path) {
  const QImage sheet(path);
  if (sheet.isNull()) return false;
  // Example: Statuses takes 40 cells from row 128, then 30 and 30 more, which makes 100 images.
  // Its index 40 is the first cell at (160, 144).
  for (const auto& s : artwork::kStrips) {
    // The radio buttons are opaque pictures: no colour of theirs is a mask.
    const QColor mask = s.masked ? QColor(Qt::magenta) : QColor();
    AddPngStripImage(sheet, QPoint(s.x, s.y), s.count, List(s.list), mask);
  }
  return true;
}

}  // namespace zk::ui
