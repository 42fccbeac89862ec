/*
 * Builds button icons from a shared picture list, one-colour glyphs for colour buttons and an LED
 * picture strip, measures the widths line edits and combo drop-downs need, and reads a tree view's
 * first selected row. Every picture SetupButtonImages puts in an icon goes through WithMargins, so
 * the icon size it sets is the list's size grown by those margins. ButtonColor reads back the
 * glyph SetButtonColor fills. GetTreeSelection orders selected rows by their row paths from the
 * top of the model.
 */
#include "ui/controls/control_helpers.h"

#include <QAbstractItemView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QStyleOptionFrame>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <vector>

#include "ui/qcolor.h"

namespace zk::ui {

namespace {

// The canvas is 7 pixels wider and 1 taller than image, which is drawn at (2, 1): a 16 x 16
// picture becomes 23 x 17, matching the icon size SetupButtonImages sets.
QPixmap WithMargins(const QImage& image) {
  QImage out(image.width() + 2 + 5, image.height() + 1, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.drawImage(2, 1, image);
  p.end();
  return QPixmap::fromImage(out);
}

// The path of row numbers from the top of the model down to index.
std::vector<int> RowPath(QModelIndex index) {
  std::vector<int> path;
  // Rows are gathered from index upwards and then reversed, so a top-level row gives a path of one
  // element and an invalid index an empty path.
  for (; index.isValid(); index = index.parent()) path.push_back(index.row());
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace

void SetupButtonImages(QWidget* control, const ImageList& list) {
  auto* button = qobject_cast<QAbstractButton*>(control);
  if (!button) return;
  bool ok = false;
  const int index = button->property(kImageIndexProperty).toInt(&ok);
  if (!ok || index < 0) return;
  // A property that is set and 0 or more wins; otherwise the index follows the normal one, so
  // imageIndex 4 alone gives 5, 6 and 7.
  auto other = [&](const char* property, int step) {
    bool set = false;
    const int i = button->property(property).toInt(&set);
    return set && i >= 0 ? i : index + step;
  };
  const int disabled = other(kDisabledImageIndexProperty, 1), hot = other(kHotImageIndexProperty, 2),
            pressed = other(kPressedImageIndexProperty, 3);
  // If any of the four indices is past the list, the button keeps the icon it had.
  if (std::max({index, disabled, hot, pressed}) >= list.count()) return;
  QIcon icon;
  icon.addPixmap(WithMargins(list.image(index)), QIcon::Normal, QIcon::Off);
  // The disabled picture serves both the off and the on state, so a checked button greys the same
  // way.
  icon.addPixmap(WithMargins(list.image(disabled)), QIcon::Disabled, QIcon::Off);
  icon.addPixmap(WithMargins(list.image(disabled)), QIcon::Disabled, QIcon::On);
  icon.addPixmap(WithMargins(list.image(hot)), QIcon::Active, QIcon::Off);
  // The pressed picture is the on state of every mode but Disabled, and also the selected off
  // state.
  for (QIcon::Mode m : {QIcon::Normal, QIcon::Active, QIcon::Selected})
    icon.addPixmap(WithMargins(list.image(pressed)), m, QIcon::On);
  icon.addPixmap(WithMargins(list.image(pressed)), QIcon::Selected, QIcon::Off);
  button->setIcon(icon);
  button->setIconSize(QSize(list.width() + 7, list.height() + 1));
}

void SetButtonColor(QAbstractButton* button, TColor colour, std::function<void()> onClick, bool keepSize) {
  // The 1 x 1 floor keeps the pixmap valid for a button smaller than 9 pixels or not yet laid out.
  QSize size = keepSize ? button->iconSize() : QSize(button->width() - 8, button->height() - 8);
  size = size.expandedTo(QSize(1, 1));
  QPixmap glyph(size);
  glyph.fill(ToQColor(colour, button->palette()));
  button->setIconSize(size);
  button->setIcon(QIcon(glyph));
  if (onClick) {
    // The handler lives on a child object, so the next call replaces it.
    static const char kName[] = "zk_colorButtonClick";
    // Deleting the earlier holder drops its connection, since Qt breaks a connection when its
    // context object is destroyed; without onClick the earlier handler stays.
    delete button->findChild<QObject*>(QLatin1String(kName), Qt::FindDirectChildrenOnly);
    auto* holder = new QObject(button);
    holder->setObjectName(QLatin1String(kName));
    QObject::connect(button, &QAbstractButton::clicked, holder, [fn = std::move(onClick)] { fn(); });
  }
}

QColor ButtonColor(const QAbstractButton* button) {
  const QIcon icon = button->icon();
  if (icon.isNull()) return {};
  // SetButtonColor fills the whole glyph with one colour, so its top-left pixel tells that colour.
  const QImage img = icon.pixmap(button->iconSize()).toImage();
  return img.isNull() ? QColor() : img.pixelColor(0, 0);
}

QImage MakeLedBitmap(int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  // Each cell is w + 2 wide, so four cells take 4 w + 8.
  QImage img(4 * w + 8, h + 2, QImage::Format_RGB32);
  img.fill(kLedMaskColor);
  static const QColor cells[4] = {QColor(0xFF, 0, 0), QColor(0x80, 0x80, 0x80), QColor(0, 0xFF, 0xFF),
                                  QColor(0, 0xFF, 0)};
  QPainter p(&img);
  for (int i = 0; i < 4; ++i) {
    const QRect cell(i * (w + 2), 0, w + 2, h);  // right and bottom exclusive: w + 2 by h
    // With w = 10 and h = 8 the first cell spans 12 x 8 at x 0, its black frame 10 x 6 at (1, 1)
    // and the colour 8 x 4 at (2, 2).
    const QRect frame = cell.adjusted(1, 1, -1, -1);
    // For w = 0 or h of 2 or less the frame is empty and the cell stays in the mask colour.
    if (frame.isEmpty()) continue;
    p.setPen(Qt::NoPen);
    p.fillRect(frame, Qt::black);
    p.fillRect(frame.adjusted(1, 1, -1, -1), cells[i]);
  }
  return img;
}

int LineEditWidthFor(const QLineEdit& edit, int textWidth) {
  QStyleOptionFrame opt;
  opt.initFrom(&edit);
  opt.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, &edit) : 0;
  // The contents rect of a probe as wide as the text tells what the style
  // takes round it.
  opt.rect = QRect(0, 0, textWidth + 100, edit.sizeHint().height());
  const QRect contents = edit.style()->subElementRect(QStyle::SE_LineEditContents, &opt, &edit);
  const QMargins cm = edit.contentsMargins(), tm = edit.textMargins();
  // The style's overhead is the probe's width less its contents width; the widget's contents
  // margins, the text margins and 4 more pixels are added on top.
  return textWidth + (opt.rect.width() - contents.width()) + cm.left() + cm.right() + tm.left() + tm.right() + 4;
}

int FitComboDropDownWidth(QComboBox* combo) {
  const QFontMetrics fm(combo->font());
  int widest = 0;
  for (int i = 0; i < combo->count(); ++i)
    widest = std::max(widest, fm.horizontalAdvance(combo->itemText(i)) + 16);
  int width = combo->width();
  // The list only grows past the box; the scroll bar's width is added only when there are more
  // items than the list shows at once.
  if (widest > width) {
    width = widest;
    if (combo->count() > combo->maxVisibleItems())
      width += combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, combo);
  }
  combo->view()->setMinimumWidth(width);
  return width;
}

TTreeSelection GetTreeSelection(const QTreeView* tree) {
  TTreeSelection s;
  const QItemSelectionModel* sm = tree->selectionModel();
  if (!sm) return s;
  QModelIndex first;
  std::vector<int> firstPath;
  // selectedIndexes lists every selected cell, so a row can appear once per column; mapping each
  // to column 0 and replacing only on a strictly smaller path keeps the first.
  for (const QModelIndex& i : sm->selectedIndexes()) {
    const QModelIndex row = i.siblingAtColumn(0);
    std::vector<int> path = RowPath(row);
    // Paths compare element by element, and a parent's path is a prefix of its children's, so {0,
    // 2} comes before {1}, which comes before {1, 0}.
    if (!first.isValid() || path < firstPath) {
      first = row;
      firstPath = std::move(path);
    }
  }
  if (!first.isValid()) return s;
  s.Node = first;
  s.Data = first.data(Qt::UserRole);
  s.Level = static_cast<int>(firstPath.size()) - 1;
  s.Parent = first.parent();
  // siblingAtRow past either end gives an invalid index, and PrevData and NextData stay null then.
  s.Prev = first.siblingAtRow(first.row() - 1);
  if (s.Prev.isValid()) s.PrevData = s.Prev.data(Qt::UserRole);
  s.Next = first.siblingAtRow(first.row() + 1);
  if (s.Next.isValid()) s.NextData = s.Next.data(Qt::UserRole);
  return s;
}

}  // namespace zk::ui
