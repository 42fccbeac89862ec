#pragma once
// The program's shared image lists, cut from the built-in sheet
// "PNG_IDATA". The shell makes them at start-up, before any form that names
// them, and hands them to the forms.
#include <QObject>
#include <QString>

#include "ui/artwork/artwork_cells.h"
#include "ui/image_list.h"

namespace zk::ui {

inline const QString kBuiltInImageSheet = QStringLiteral(":/zk/artwork/PNG_IDATA");

class TImageLists : public QObject {
  Q_OBJECT
 public:
  explicit TImageLists(QObject* parent = nullptr);

  ImageList ilRadioButtons, ilTrayIcon, ilGlyphs, ilStatuses, ilPanelButtons, ilEditButtons, ilDialog64,
      ilHexDec, il8x8;

  ImageList& List(artwork::ListId id);

  // Adds the cells of every strip of the sheet at path to its list, in the
  // sheet's order. A missing or unreadable picture is skipped: the lists keep
  // what they hold, and the result is false.
  bool Fill(const QString& path = kBuiltInImageSheet);
};

}  // namespace zk::ui
