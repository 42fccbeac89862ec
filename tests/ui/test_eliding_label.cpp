// A caption over a column narrower than its text: it ends in an ellipsis
// with the whole text as its hint, asks for its whole text and gives way
// no further than its first letters.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>

#include "support/clipped_texts.h"
#include "support/qt_app.h"
#include "ui/controls/eliding_label.h"

namespace {

using namespace zk;

TEST(ElidingLabel, ACaptionNarrowerThanItsTextEndsInAnEllipsisAndKeepsTheWholeAsItsHint) {
  test::qtApp();
  QWidget top;
  auto* l = new QHBoxLayout(&top);
  l->setContentsMargins(0, 0, 0, 0);
  auto* caption = new ui::TElidingLabel("Mapped Frequencies", &top);
  l->addWidget(caption);
  const QFontMetrics fm = caption->fontMetrics();
  const int whole = fm.horizontalAdvance("Mapped Frequencies");
  EXPECT_EQ(caption->sizeHint().width(), whole);
  EXPECT_EQ(caption->minimumSizeHint().width(), fm.horizontalAdvance(QString("Map") + QChar(0x2026)));
  struct Case {
    int width;
    bool whole;
  };
  for (const Case c : {Case{whole + 20, true}, Case{whole, true}, Case{whole - 1, false}, Case{whole / 2, false}}) {
    SCOPED_TRACE(c.width);
    top.resize(c.width, 30);
    top.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(caption->width(), c.width);
    if (c.whole) {
      EXPECT_EQ(caption->text(), "Mapped Frequencies");
      EXPECT_EQ(caption->toolTip(), "");
    } else {
      EXPECT_TRUE(caption->text().endsWith(QChar(0x2026))) << caption->text().toStdString();
      EXPECT_TRUE(QString("Mapped Frequencies").startsWith(caption->text().chopped(1)));
      EXPECT_EQ(caption->toolTip(), "Mapped Frequencies");
    }
    EXPECT_EQ(test::ClippedTexts(top), std::vector<std::string>{});
    EXPECT_EQ(test::OverElidedTexts(top), std::vector<std::string>{});
  }
  // The whole text again where the room grows back; a new text is fitted
  // to the room it has.
  top.resize(whole + 20, 30);
  QCoreApplication::processEvents();
  EXPECT_EQ(caption->text(), "Mapped Frequencies");
  caption->SetFullText("Variant History of the Network");
  EXPECT_EQ(caption->FullText(), "Variant History of the Network");
  EXPECT_TRUE(caption->text().endsWith(QChar(0x2026)));
  EXPECT_EQ(caption->toolTip(), "Variant History of the Network");
}

}  // namespace
