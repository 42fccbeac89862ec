#pragma once
// The page set-up of a printer that has no set-up dialog of the system's
// own: the "PDF File" printer writes a file, and the platform's page set-up
// serves only the printers it knows. The dialog offers what a page set-up
// does for such a printer: the paper size and the orientation.
#include <QDialog>
#include <QPageLayout>
#include <QPageSize>
#include <array>

class QComboBox;
class QRadioButton;

namespace zk {

// The paper sizes offered, in the order shown.
inline constexpr std::array<QPageSize::PageSizeId, 6> kSetupPaperSizes = {
    QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::B5, QPageSize::Letter, QPageSize::Legal};

// The entry of the list that size is; A4 for a size the list does not hold.
QPageSize::PageSizeId SetupPaperSizeOf(const QPageSize& size);

class TPageSetupForm : public QDialog {
  Q_OBJECT
 public:
  // Shows the paper and orientation of layout.
  explicit TPageSetupForm(const QPageLayout& layout, QWidget* parent = nullptr);

  QPageSize::PageSizeId PaperSize() const;
  QPageLayout::Orientation Orientation() const;

 private:
  QComboBox* cbPaperSize_ = nullptr;
  QRadioButton* rbPortrait_ = nullptr;
  QRadioButton* rbLandscape_ = nullptr;
};

}  // namespace zk
