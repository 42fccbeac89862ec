#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QBuffer>
#include <QVBoxLayout>
#include <cmath>

#include "support/qt_app.h"

namespace {

// The chart library draws offscreen and the result can be saved as a PNG:
// the views' screenshots and printed charts rely on both.
TEST(ChartSmoke, PlotGrabsToPng) {
  zk::test::qtApp();
  QWidget window;
  window.setObjectName("ChartSmoke");
  auto* layout = new QVBoxLayout(&window);
  auto* plot = new QCustomPlot(&window);
  layout->addWidget(plot);
  QVector<double> x(200), y(200);
  for (int i = 0; i < 200; ++i) {
    x[i] = i;
    y[i] = std::sin(i / 10.0);
  }
  plot->addGraph();
  plot->graph(0)->setData(x, y);
  plot->graph(0)->setPen(QPen(Qt::red, 3));
  plot->xAxis->setRange(0, 200);
  plot->yAxis->setRange(-1.2, 1.2);
  window.resize(400, 300);
  window.show();
  plot->replot();

  const QPixmap shot = window.grab();
  ASSERT_FALSE(shot.isNull());
  QByteArray png;
  QBuffer buffer(&png);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
  ASSERT_TRUE(shot.save(&buffer, "PNG"));
  ASSERT_GT(png.size(), 100);
  EXPECT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));

  QImage back;
  ASSERT_TRUE(back.loadFromData(png, "PNG"));
  EXPECT_EQ(back.size(), QSize(400, 300) * shot.devicePixelRatio());
  // The curve was drawn: the image holds the pen's red.
  int red = 0;
  for (int yy = 0; yy < back.height(); ++yy)
    for (int xx = 0; xx < back.width(); ++xx) {
      const QRgb p = back.pixel(xx, yy);
      if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60) ++red;
    }
  EXPECT_GT(red, 200);
}

}  // namespace
