/* Links only the watermark bridge and uses it from C as the main program
 * does: listener, callback, detector, configuration, pushes, deletion.
 * Usage: wmbridge_c_client <raw 48 kHz 16-bit stereo file> <content id>
 * Exits 0 when a static identifier with that content id was detected. */
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <threads.h>

#include "wmbridge/wmbridge.h"

/* The kit's configuration record, as laid out by the kit. */
struct Configuration {
  int32_t sampleRate;
  int32_t bitsPerSample;
  int32_t channels;
  uint32_t reserved0;
  void* listener;
  double threshold;
  double unmarkedSeconds;
  char name[32];
};
_Static_assert(sizeof(struct Configuration) == 72, "configuration record");

static atomic_llong gContentId = -2;
static atomic_int gDetections = 0;
static void* gListener;

static void Callback(void* listener, int32_t kind, void* arg) {
  if (listener != gListener || kind != 1 || !arg) return;
  const unsigned char* r = arg;
  int32_t type;
  int64_t id;
  memcpy(&type, r + 0, 4);
  memcpy(&id, r + 32, 8);
  if (type == 0) {
    atomic_store(&gContentId, id);
    atomic_fetch_add(&gDetections, 1);
  }
}

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  FILE* f = fopen(argv[1], "rb");
  if (!f) return 2;
  const long long want = atoll(argv[2]);

  gListener = CreateListenerA();
  RegisterListenerCallback(gListener, Callback);
  void* detector = CreateDetectorA();
  struct Configuration cfg;
  memset(&cfg, 0, sizeof cfg);
  cfg.sampleRate = 48000;
  cfg.bitsPerSample = 16;
  cfg.channels = 2;
  cfg.listener = gListener;
  strcpy(cfg.name, "C client");
  const char* result = NULL;
  const char* error = NULL;
  InitDetectorA(detector, &cfg, &result, &error);
  if (!result || !*result) {
    fprintf(stderr, "set-up failed: %s\n", error ? error : "(no text)");
    return 3;
  }
  printf("%s\n", result);

  int16_t block[960]; /* 10 ms */
  size_t n;
  while ((n = fread(block, 4, 480, f)) > 0)
    if (!PushAudioBuffer(detector, block, (int32_t)(n * 4))) return 4;
  fclose(f);
  for (int i = 0; i < 500 && atomic_load(&gDetections) == 0; ++i)
    thrd_sleep(&(struct timespec){.tv_nsec = 10 * 1000 * 1000}, NULL);

  DeleteDetectorA(detector);
  DeleteListenerA(gListener);
  printf("detections %d, content id %lld\n", atomic_load(&gDetections), (long long)atomic_load(&gContentId));
  return atomic_load(&gDetections) > 0 && atomic_load(&gContentId) == want ? 0 : 1;
}
