// The watermark bridge's exports: handles, forwarding of the kit's six
// notifications, set-up texts, pushes and deletion; its exported symbols; and
// a C program that links only the bridge.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/wmkit/acr_detection.h"
#include "platform/wmkit/test_hooks.h"
#include "support/temp_dir.h"
#include "support/wm_audio.h"
#include "wmbridge/wmbridge.h"

namespace zk {
namespace {

using Config = wmkit::ACRDetection::WatermarkDetectorConfiguration;

// One notification as the callback received it; text holds a copy of the kind 4 string made while
// the callback ran, so later checks do not read through arg.
struct Call {
  void* listener;
  int32_t kind;
  void* arg;
  std::string text;  // kind 4: the text read through arg
};
// gCallsMu guards gCalls because the cases below also inject notifications from the kit's worker
// thread as well as from the test thread.
std::mutex gCallsMu;
std::vector<Call> gCalls;

// Has the callback signature that RegisterListenerCallback takes; for kind 4 with a non-null arg
// it reads arg as a C string, otherwise it stores an empty text.
void Record(void* listener, int32_t kind, void* arg) {
  std::lock_guard lock(gCallsMu);
  gCalls.push_back({listener, kind, arg, kind == 4 && arg ? static_cast<const char*>(arg) : ""});
}
// Returns everything recorded so far and leaves the list empty, so each step sees only its own
// calls; tests call it first to drop what earlier tests left behind.
std::vector<Call> TakeCalls() {
  std::lock_guard lock(gCallsMu);
  return std::exchange(gCalls, {});
}

// The whole configuration is zeroed first, so every field not set here is zero; 48000 Hz, 16-bit
// stereo is the format that InitDetectorTextsAndPushes expects to be accepted, where 32000 Hz is
// refused.
Config MakeConfig(void* listener) {
  Config c;
  std::memset(&c, 0, sizeof c);
  c.sampleRate = 48000;
  c.bitsPerSample = 16;
  c.channels = 2;
  c.listener = static_cast<wmkit::ACRDetectionListener*>(listener);
  return c;
}

// Live worker threads of the kit, by their name.
int KitThreads() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream f(e.path() / "comm");
    std::string name;
    std::getline(f, name);
    n += name == "wmkit detect" ? 1 : 0;
  }
  return n;
}

// Every export must accept null handles; InitDetectorA on a null detector must still clear result,
// set an error text and return that same pointer.
TEST(WmBridge, NullHandlesAreIgnored) {
  DeleteDetectorA(nullptr);
  DeleteListenerA(nullptr);
  RegisterListenerCallback(nullptr, Record);
  const int16_t pcm[2] = {};
  EXPECT_FALSE(PushAudioBuffer(nullptr, pcm, 4));
  const char* result = "untouched";
  const char* error = nullptr;
  const char* ret = InitDetectorA(nullptr, nullptr, &result, &error);
  EXPECT_EQ(result, nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(ret, error);
}

// The loop runs once with each deletion function, so each one must delete a detector, an
// uninitialised detector and a listener alike; before is taken once, so the first pass must leave
// no worker running.
TEST(WmBridge, EitherKindIsDeletedThroughEitherName) {
  const int before = KitThreads();
  for (auto del : {&DeleteDetectorA, &DeleteListenerA}) {
    DeleteDetectorA(nullptr);
    void* listener = CreateListenerA();
    void* detector = CreateDetectorA();
    void* empty = CreateDetectorA();
    ASSERT_TRUE(listener && detector && empty);
    const Config c = MakeConfig(listener);
    const char *result = nullptr, *error = nullptr;
    InitDetectorA(detector, &c, &result, &error);
    // A non-null result is what marks a successful set-up here; the worker count is checked only
    // after it.
    ASSERT_NE(result, nullptr);
    // The kit's worker (it names itself once it runs).
    for (int i = 0; i < 500 && KitThreads() != before + 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(KitThreads(), before + 1);
    del(detector);                     // ends the detection object and joins its worker
    // Checked at once, with no wait, so deletion must already have joined the worker when it
    // returns.
    EXPECT_EQ(KitThreads(), before);
    del(empty);     // a failed or missing set-up: only the wrapper
    del(listener);  // after its detectors
  }
}

TEST(WmBridge, NotificationsReachTheCallbackWithTheirKind) {
  TakeCalls();
  void* listener = CreateListenerA();
  const Config c = MakeConfig(listener);
  // Builds the kit object directly instead of through InitDetectorA, so the test hooks can inject
  // notifications into it with the bridge listener attached.
  wmkit::ACRDetection* kit = CreateACRDetection(c, nullptr);
  ASSERT_NE(kit, nullptr);
  const int record = 42;
  static const char kText[] = "kit says hello";

  // Without a callback everything is dropped.
  EXPECT_TRUE(wmkit::test::InjectNotification(kit, 1, &record, false));
  EXPECT_TRUE(wmkit::test::InjectNotification(kit, 4, kText, false));
  EXPECT_TRUE(TakeCalls().empty());

  RegisterListenerCallback(listener, Record);
  struct Case {
    int kind;
    bool fromWorker;
  };
  // Kinds 1 to 6 each come once; kinds 3 and 6 and a second kind 4 are sent from the worker
  // thread, so forwarding must work on both threads.
  for (Case k : {Case{1, false}, Case{2, false}, Case{3, true}, Case{4, false}, Case{4, true}, Case{5, false},
                 Case{6, true}}) {
    SCOPED_TRACE(testing::Message() << "kind " << k.kind << (k.fromWorker ? " on the worker" : ""));
    const void* arg = k.kind == 4 ? static_cast<const void*>(kText) : &record;
    ASSERT_TRUE(wmkit::test::InjectNotification(kit, k.kind, arg, k.fromWorker));
    // Waits until a notification sent on the worker has been delivered, before TakeCalls counts
    // exactly one call.
    ASSERT_TRUE(wmkit::test::WaitIdle(kit, 5000));
    const auto calls = TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].listener, listener);
    EXPECT_EQ(calls[0].kind, k.kind);
    // Kind 4 carries the text itself, never the address of the kit's pointer.
    EXPECT_EQ(calls[0].arg, arg);
    if (k.kind == 4) {
      EXPECT_EQ(calls[0].text, kText);
    }
  }
  // A replaced callback takes over.
  RegisterListenerCallback(listener, nullptr);
  // With the callback cleared, a notification produces no call at all.
  EXPECT_TRUE(wmkit::test::InjectNotification(kit, 2, &record, false));
  EXPECT_TRUE(TakeCalls().empty());
  // The kit is destroyed before the listener that was passed in its configuration.
  wmkit::ACRDetectionFactory::Destroy(kit);
  DeleteListenerA(listener);
}

TEST(WmBridge, InitDetectorTextsAndPushes) {
  TakeCalls();
  void* listener = CreateListenerA();
  RegisterListenerCallback(listener, Record);
  struct Case {
    const char* what;
    int32_t rate;
    bool ok;
  };
  // The refused case comes first; each pass creates and deletes its own detector on the same
  // listener.
  for (Case k : {Case{"refused", 32000, false}, Case{"made", 48000, true}}) {
    SCOPED_TRACE(k.what);
    void* detector = CreateDetectorA();
    Config c = MakeConfig(listener);
    c.sampleRate = k.rate;
    const char *result = "untouched", *error = nullptr;
    const char* ret = InitDetectorA(detector, &c, &result, &error);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(ret, error);
    const int16_t pcm[4] = {};
    if (!k.ok) {
      EXPECT_EQ(result, nullptr);
      // The refusal text has to name the rejected rate.
      EXPECT_NE(std::string(error).find("32000"), std::string::npos) << error;
      EXPECT_FALSE(PushAudioBuffer(detector, pcm, 8));  // an empty detector takes nothing
    } else {
      ASSERT_NE(result, nullptr);
      EXPECT_GT(std::strlen(result), 0u);
      EXPECT_STREQ(error, "");
      // 8 bytes is two stereo 16-bit frames of 4 bytes each.
      EXPECT_TRUE(PushAudioBuffer(detector, pcm, 8));
      // Refused inside the push, and told there on this thread as kind 4.
      EXPECT_FALSE(PushAudioBuffer(detector, pcm, 6));
      const auto calls = TakeCalls();
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].kind, 4);
      EXPECT_NE(calls[0].text.find("6 bytes"), std::string::npos) << calls[0].text;
    }
    DeleteDetectorA(detector);
  }
  DeleteListenerA(listener);
  // The constants the bridge exports.
  EXPECT_EQ(wmkit::ACRDetectionListener::CONTENT_ID_UNDEFINED, -1);
  EXPECT_EQ(wmkit::ACRDetectionListener::TIMESTAMP_UNDEFINED, -1.0);
}

TEST(WmBridge, ExportsExactlyTheFlatFunctionsAndTheTwoConstants) {
  if (std::system("command -v nm >/dev/null 2>&1") != 0) GTEST_SKIP() << "nm not installed";
  // nm -D --defined-only lists the dynamic symbols the library defines; the library path comes
  // from the WMBRIDGE_LIBRARY macro.
  const std::string cmd = std::string("nm -D --defined-only '") + WMBRIDGE_LIBRARY + "'";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::set<std::string> functions, data;
  char line[512];
  while (std::fgets(line, sizeof line, p)) {
    char addr[64], type[8], name[400];
    // Lines with fewer than three fields are skipped; type T goes to functions and every other
    // type goes to data, so an extra symbol of any type fails one of the two comparisons.
    if (std::sscanf(line, "%63s %7s %399s", addr, type, name) != 3) continue;
    (std::string(type) == "T" ? functions : data).insert(std::string(type) + " " + name);
  }
  // pclose returns 0 only when nm exited with status 0.
  ASSERT_EQ(pclose(p), 0);
  EXPECT_EQ(functions, (std::set<std::string>{"T CreateListenerA", "T RegisterListenerCallback", "T CreateDetectorA",
                                              "T InitDetectorA", "T PushAudioBuffer", "T DeleteDetectorA",
                                              "T DeleteListenerA"}));
  // These are the mangled names of the two listener constants checked in
  // InitDetectorTextsAndPushes; R marks read-only data.
  EXPECT_EQ(data, (std::set<std::string>{"R _ZN5wmkit20ACRDetectionListener20CONTENT_ID_UNDEFINEDE",
                                         "R _ZN5wmkit20ACRDetectionListener19TIMESTAMP_UNDEFINEDE"}));
}

TEST(WmBridge, CProgramLinkingOnlyTheBridgeReceivesADetection) {
  test::TempDir dir;
  test::MarkedAudio a;
  a.code.contentId = 2024;
  a.seconds = 3.0;
  // Three seconds of audio carrying content id 2024; the samples are 16-bit, hence size times 2
  // bytes when writing.
  const auto pcm = test::MakeMarkedPcm(a);
  const std::string path = dir.str("marked.raw");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(pcm.data()), std::streamsize(pcm.size() * 2));
  // The C client gets the file and the id it must detect; exit status 0 is its report of success.
  const std::string cmd = std::string("'") + WMBRIDGE_C_CLIENT + "' '" + path + "' 2024";
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 0);
  // Only the bridge is linked by name (the kit comes in through the bridge).
  if (std::system("command -v readelf >/dev/null 2>&1") == 0) {
    // grep -q exits 0 on a match, so a non-zero status means no NEEDED entry names libwmkit;
    // without readelf only this check is skipped.
    const std::string needed = std::string("readelf -d '") + WMBRIDGE_C_CLIENT + "' | grep -q 'NEEDED.*libwmkit'";
    EXPECT_NE(std::system(needed.c_str()), 0) << "the C program should need only the bridge";
  }
}

}  // namespace
}  // namespace zk
