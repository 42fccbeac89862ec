#pragma once
// A sweeping line graph of small integer values (blocks) with a caption,
// drawn without a skin: the newest values in full colour, the older part of
// the ring fading in from black. Values come with every RDS group, so the
// graph draws when its area paints, not per value.
#include <QFont>
#include <QLine>
#include <QMargins>

#include "ui/display/custom_display.h"

namespace zk::ui {

class TGraphDisplay : public TCustomDisplay {
 public:
  TGraphDisplay();

  int HStep() const { return hStep_; }
  // Values below 1 are ignored (they would divide by zero).
  void SetHStep(int v);
  int MaxVSteps() const { return maxVSteps_; }
  void SetMaxVSteps(int v);
  QMargins Margins() const { return margins_; }
  void SetMargins(const QMargins& m);
  const QString& SValue() const { return sValue_; }
  void SetSValue(const QString& s);

  int MaxBlocks() const;
  double VStep() const;
  int Pos() const { return pos_; }
  const std::vector<uint8_t>& Blocks() const { return blocks_; }

  // Zeroes every stored block (the ring keeps its length) and restarts at 0.
  // It hides the base's Clear, which drops the skin: the graph has none.
  void Clear();
  void AddBlock(uint8_t block);
  // A block with a new caption, drawn once.
  void AddBlock(uint8_t block, const QString& s);

  // The pen colours of the segments in drawing order, as drawn now.
  const std::vector<TColor>& SegmentColors() const {
    Container();
    return segmentColors_;
  }

 protected:
  void Render() override;

 private:
  void storeBlock(uint8_t block);

  int pos_ = 0;
  int hStep_ = 2;
  int maxVSteps_ = 1;
  QMargins margins_;
  std::vector<uint8_t> blocks_;
  QString sValue_;
  std::vector<TColor> segmentColors_;
  std::vector<QLine> run_;
  // The caption font, made from the painter's default once per change of it.
  QFont baseFont_, captionFont_;
  int captionAscent_ = 0;
  bool captionFontSet_ = false;
};

}  // namespace zk::ui
