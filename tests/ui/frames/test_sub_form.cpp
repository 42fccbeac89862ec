// View frames: the alert handling that switches a view's controls, options,
// the redraw budget, the owner's main-window interface and the DSP dispatch.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <cstring>
#include <vector>

#include "support/dsp_stream_builder.h"
#include "support/fake_main_form.h"
#include "support/qt_app.h"
#include "ui/control_walk.h"
#include "ui/frames/sub_form.h"

namespace zk::ui {
namespace {

// A view with a panel of two controls and a start button; it records what the
// frame hands it.
class ProbeView : public TZK2SubForm {
 public:
  // Builds four controls a frame broadcast can file: a panel holding the level edit and the hold
  // box, and a start button placed straight on the view; the tests count on exactly these four,
  // for example the four disabled entries after a passive global disable.
  explicit ProbeView(QWidget* parent = nullptr, ICustomZK2MainForm* main = nullptr)
      : TZK2SubForm(parent, main) {
    setObjectName("ProbeView");
    panel = new QWidget(this);
    panel->setObjectName("panel");
    level = new QLineEdit(panel);
    level->setObjectName("level");
    hold = new QCheckBox(panel);
    hold->setObjectName("hold");
    start = new QPushButton(this);
    start->setObjectName("start");
  }
  void AddDSPData(const TDataBuffer& adb) override {
    dests.push_back(adb.Dest);
    dataAt.push_back(adb.Data);
    // A buffer shorter than one 4-byte float records -1 in place of a first sample, so the vectors
    // stay aligned with dests.
    firstSample.push_back(adb.DataSize >= 4 ? reinterpret_cast<const float*>(adb.Data)[0] : -1.f);
  }
  void AddDSPStatData(const TDataBuffer& adb) override {
    statDests.push_back(adb.Dest);
    statData.push_back(adb.Data);
  }
  // Records the name with "+" or "-" in call order, so a test can check both which objects were
  // reported and in which order.
  void OnUnknownObject(QObject* sender, bool enabled) override {
    unknown.push_back(sender->objectName().toStdString() + (enabled ? "+" : "-"));
  }

  QWidget* panel;
  QLineEdit* level;
  QCheckBox* hold;
  QPushButton* start;
  std::vector<int> dests, statDests;
  std::vector<const uint8_t*> dataAt, statData;
  std::vector<float> firstSample;
  std::vector<std::string> unknown;
};

// A view that keeps its hold box usable while a scan disables everything else.
class ExemptingView : public ProbeView {
 public:
  using TZK2SubFormBase::AlertForm;
  // The base runs passively, so it only files the controls; hold is moved back to the enabled list
  // while nothing has been applied yet. A single UpdateControls then applies both, and it is
  // skipped when the caller asked for a passive call. A result of 0 is the disabling case, as the
  // band-scan test shows.
  void AlertForm(TAlertFlagSet flags, int32_t& r, bool passive) override {
    TZK2SubFormBase::AlertForm(flags, r, true);
    if (r == 0) CAG().Enable(hold);
    if (!passive) CAG().UpdateControls();
  }
};

TEST(SubForm, AlertBroadcastSwitchesEveryControlAsOneGroup) {
  test::qtApp();
  FormPtr<ProbeView> v = makeFormPtr<ProbeView>();
  // Starts at 99 so the test sees AlertForm overwrite it: band scan gives 0, and its stop gives 1.
  int32_t r = 99;
  v->AlertForm({afgModeA, afgBandScan}, r, false);
  EXPECT_EQ(r, 0);
  for (QWidget* w : std::initializer_list<QWidget*>{v->panel, v->level, v->hold, v->start})
    EXPECT_FALSE(OwnEnabled(w));
  EXPECT_TRUE(OwnEnabled(v.get()));  // the frame itself is never filed
  v->AlertForm({afgModeA, afgBandScanStop}, r, false);
  EXPECT_EQ(r, 1);
  for (QWidget* w : std::initializer_list<QWidget*>{v->panel, v->level, v->hold, v->start})
    EXPECT_TRUE(OwnEnabled(w));
  // -1: states are refiled and re-applied unchanged.
  v->start->setEnabled(false);
  v->AlertForm({afgConfChange});
  EXPECT_FALSE(OwnEnabled(v->start));
  EXPECT_TRUE(OwnEnabled(v->level));
  // The frame refiled start from its own cleared flag, so the aggregator now lists it as disabled.
  EXPECT_FALSE(v->CAG().isEnabled(v->start));
}

TEST(SubForm, PassiveFilesButTouchesNothing) {
  test::qtApp();
  FormPtr<ProbeView> v = makeFormPtr<ProbeView>();
  int32_t r = 0;
  // Passive: all four controls land in the disabled list, but no control's own flag is touched.
  v->AlertForm({afgGlobalDisable}, r, true);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(v->CAG().DControls().size(), 4u);
  EXPECT_TRUE(v->CAG().EControls().empty());
  for (QWidget* w : std::initializer_list<QWidget*>{v->panel, v->level, v->hold, v->start})
    EXPECT_TRUE(OwnEnabled(w));
}

TEST(SubForm, ViewDisablingAPanelAndReEnablingASubsetKeepsItsLists) {
  test::qtApp();
  FormPtr<ExemptingView> v = makeFormPtr<ExemptingView>();
  int32_t r = 0;
  v->AlertForm({afgModeA, afgFreqSeek}, r, false);
  EXPECT_EQ(r, 0);
  EXPECT_TRUE(v->CAG().isEnabled(v->hold));
  EXPECT_FALSE(v->CAG().isEnabled(v->panel));
  EXPECT_TRUE(OwnEnabled(v->hold));
  EXPECT_FALSE(OwnEnabled(v->panel));
  // Level is filed and disabled in its own right, not just greyed through its disabled panel.
  EXPECT_FALSE(OwnEnabled(v->level));
  // The next broadcast files by the controls' own flags: the hold box stays
  // filed as enabled although its disabled panel greys it.
  v->AlertForm({afgModeA, afgFreqSeek}, r, false);
  EXPECT_TRUE(v->CAG().isEnabled(v->hold));
  // Second seek: hold's own flag is still set, so it is filed as enabled (1), and panel, level and
  // start are filed as disabled (3).
  EXPECT_EQ(v->CAG().DControls().size(), 3u);
  EXPECT_EQ(v->CAG().EControls().size(), 1u);
  v->AlertForm({afgModeA, afgFreqSeekStop});
  EXPECT_EQ(v->CAG().EControls().size(), 4u);
  // Seek stop enables all four, and with the panel enabled again its children are effectively
  // enabled too.
  EXPECT_TRUE(v->hold->isEnabled() && v->level->isEnabled());
}

TEST(SubForm, SpecialsAndActionsReachTheViewsOwnHook) {
  test::qtApp();
  FormPtr<ProbeView> v = makeFormPtr<ProbeView>();
  QObject action;
  action.setObjectName("saveAction");
  // Start is marked special. Once it is filed as disabled, UpdateControls reports it to
  // OnUnknownObject ahead of the plain object, which is filed later.
  v->CAG().AddSpecial(v->start);
  int32_t r = 0;
  v->AlertForm({afgGlobalDisable}, r, true);
  v->CAG().Disable(&action);
  v->CAG().UpdateControls();
  EXPECT_EQ(v->unknown, (std::vector<std::string>{"start-", "saveAction-"}));
}

TEST(SubForm, OptionsAreKeptOncePerTargetAndKind) {
  test::qtApp();
  FormPtr<ProbeView> v = makeFormPtr<ProbeView>();
  // A second AddOption for the same target and kind returns the same record with its value
  // replaced (1 becomes 5). A new kind for the same target adds a second record.
  TZK2SubFormOption* a = v->AddOption(101, sfoDoNotVisualize, 1);
  TZK2SubFormOption* b = v->AddOption(101, sfoDoNotVisualize, 5);
  EXPECT_EQ(a, b);
  EXPECT_EQ(b->Value, 5);
  EXPECT_EQ(v->OptionCount(), 1u);
  v->AddOption(101, sfoIgnoreData, 2);
  EXPECT_EQ(v->OptionCount(), 2u);
  EXPECT_EQ(v->GetOption(101, sfoIgnoreData)->Value, 2);
  EXPECT_EQ(v->GetOption(102, sfoIgnoreData), nullptr);
}

TEST(SubForm, RedrawBudgetFollowsVisibilityOnScreen) {
  test::qtApp();
  QWidget page;
  FormPtr<ProbeView> v = makeFormPtr<ProbeView>(&page);
  EXPECT_EQ(v->MinVisualTime(), kHiddenMinVisualTimeMs);
  page.show();
  EXPECT_EQ(v->MinVisualTime(), kVisibleMinVisualTimeMs);
  page.hide();  // the view keeps its own shown state but is not on screen
  EXPECT_FALSE(v->isHidden());
  // The budget follows whether the view is really on screen, not its own hidden flag; visuals may
  // still be updated while hidden.
  EXPECT_EQ(v->MinVisualTime(), kHiddenMinVisualTimeMs);
  EXPECT_TRUE(v->MayUpdateVisuals());
}

TEST(SubForm, TabFindsTheMainWindowAmongItsAncestors) {
  test::qtApp();
  test::FakeMainForm main;
  QWidget page(&main);
  FormPtr<ProbeView> tab = makeFormPtr<ProbeView>(&page);
  // No interface is passed, so MainForm is found by walking up from page to main.
  EXPECT_EQ(tab->MainForm(), &main);
  tab->MainForm()->SetFreq(9850);
  EXPECT_EQ(main.calls, (std::vector<std::string>{"SetFreq(9850)"}));
  // Given explicitly, the interface wins; without either there is none.
  test::FakeMainForm other;
  FormPtr<ProbeView> mini = makeFormPtr<ProbeView>(&page, &other);
  EXPECT_EQ(mini->MainForm(), &other);
  FormPtr<ProbeView> lone = makeFormPtr<ProbeView>();
  EXPECT_EQ(lone->MainForm(), nullptr);
}

using test::setOf;

TEST(SubForm, DispatchHandsEachRequestedBufferWithDataJustPastItsHeader) {
  test::qtApp();
  FormPtr<ProbeView> v = makeFormPtr<ProbeView>();
  test::DSPStreamPoster poster;
  const std::vector<test::StreamBuffer> three = {
      {dbStereoDecoderIN, {1.f, 2.f, 3.f}}, {dbLRdi, {4.f, 5.f}}, {dbLoudness, {6.f}}};
  TConnAMessage* m = poster.Post(test::BuildDSPStream(three, true), kCustomDSPBuffers);
  ASSERT_NE(m, nullptr);
  // Requested but absent (dbDmphL) gives nothing, and present but unrequested (dbLRdi) is skipped.
  v->DispatchDSPData(m, setOf({dbStereoDecoderIN, dbLoudness, dbDmphL}));
  EXPECT_EQ(v->dests, (std::vector<int>{dbStereoDecoderIN, dbLoudness}));
  ASSERT_EQ(v->dataAt.size(), 2u);
  EXPECT_EQ(v->dataAt[0], m->Data() + kDataBufferHeaderSize);
  // Third buffer's data offset: header, 3 floats (12 bytes), header, 2 floats (8 bytes), then its
  // own header, which is 3 headers plus 20 bytes.
  EXPECT_EQ(v->dataAt[1], m->Data() + 3 * kDataBufferHeaderSize + 5 * 4);
  EXPECT_EQ(v->firstSample, (std::vector<float>{1.f, 6.f}));
  // The frame keeps nothing and releases nothing: the record is still held.
  EXPECT_EQ(poster.pool().PendingCount(), 1u);
  // A sample stream is not a statistics stream.
  v->DispatchDSPStatData(m, setOf({dbStereoDecoderIN}));
  EXPECT_TRUE(v->statDests.empty());
  // Releasing is left to the holder of the posted record; afterwards the pool has nothing pending.
  m->ReleasePosted();
  EXPECT_EQ(poster.pool().PendingCount(), 0u);

  TConnAMessage* s = poster.Post(test::BuildDSPStream(three, false), kCustomDSPStatBuffers);
  v->DispatchDSPStatData(s, setOf({dbLRdi, dbLoudness}));
  EXPECT_EQ(v->statDests, (std::vector<int>{dbLRdi, dbLoudness}));
  EXPECT_EQ(v->statData, (std::vector<const uint8_t*>{nullptr, nullptr}));
  s->ReleasePosted();
  EXPECT_EQ(v->BadStreams(), 0);
}

TEST(SubForm, MalformedStreamDeliversNothing) {
  test::qtApp();
  FormPtr<ProbeView> v = makeFormPtr<ProbeView>();
  test::DSPStreamPoster poster;
  auto bytes = test::BuildDSPStream({{dbStereoDecoderIN, {1.f}}, {dbLRdi, {2.f, 3.f}}}, true);
  // Cutting one byte refuses the whole stream: even the intact first buffer is not delivered, and
  // BadStreams counts one.
  bytes.resize(bytes.size() - 1);  // the last buffer's samples run past the end
  TConnAMessage* m = poster.Post(bytes, kCustomDSPBuffers);
  v->DispatchDSPData(m, setOf({dbStereoDecoderIN, dbLRdi}));
  EXPECT_TRUE(v->dests.empty());
  EXPECT_EQ(v->BadStreams(), 1);
  m->ReleasePosted();
  // An unknown buffer identifier is refused as well; nothing at all is absent.
  bytes = test::BuildDSPStream({{dbStereoDecoderIN, {1.f}}}, true);
  bytes[0] = 200;
  m = poster.Post(bytes, kCustomDSPBuffers);
  v->DispatchDSPData(m, setOf({dbStereoDecoderIN}));
  m->ReleasePosted();
  // A null message delivers nothing and is not counted as a bad stream, so the count stays at 2
  // (the truncated stream plus the unknown identifier).
  v->DispatchDSPData(nullptr, setOf({dbStereoDecoderIN}));
  EXPECT_TRUE(v->dests.empty());
  EXPECT_EQ(v->BadStreams(), 2);
}

}  // namespace
}  // namespace zk::ui
