/* The watermark bridge: flat C functions around the watermark detection kit's
 * object interface, and one plain callback per listener for the kit's six
 * notifications. Handles are the objects' addresses; the caller owns every
 * object and ends it through DeleteDetectorA or DeleteListenerA (either name
 * ends either kind; a null handle is ignored).
 *
 * Calling order for one detector:
 *   CreateListenerA, RegisterListenerCallback, CreateDetectorA,
 *   InitDetectorA (with a configuration that names the listener),
 *   PushAudioBuffer any number of times, DeleteDetectorA, and after it
 *   DeleteListenerA.
 *
 * The callback runs on the kit's threads, or on the caller's thread inside
 * PushAudioBuffer when the kit reports a problem with the buffer at once. Its
 * kind is the notification's number (1..6); for kind 1 the argument is the
 * kit's 72-byte result record, for kind 4 the zero-terminated text itself.
 * Nothing the callback receives stays valid after it returns. */
#ifndef WMBRIDGE_WMBRIDGE_H
#define WMBRIDGE_WMBRIDGE_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*WmListenerCallback)(void* listener, int32_t kind, void* arg);

/* A listener without a callback; null when memory runs out. */
void* CreateListenerA(void);
/* Stores (or replaces) the listener's callback; null listener: no effect. */
void RegisterListenerCallback(void* listener, WmListenerCallback callback);
/* A detector without a detection object; null when memory runs out. */
void* CreateDetectorA(void);
/* Makes the detector's detection object from the kit's configuration record
 * (wmkit::ACRDetection::WatermarkDetectorConfiguration). *resultText gets the
 * kit's result text, null on failure: non-null and non-empty means success.
 * *errorText gets the kit's last error text, which is also returned. Both
 * texts belong to the kit and stay valid until the thread's next kit call. */
const char* InitDetectorA(void* detector, const void* configuration, const char** resultText,
                          const char** errorText);
/* Hands interleaved 16-bit stereo to the detection object; size in bytes.
 * False when refused, for a null handle and for a detector without object. */
bool PushAudioBuffer(void* detector, const int16_t* samples, int32_t size);
/* End a detector or a listener (the same routine under two names). */
void DeleteDetectorA(void* handle);
void DeleteListenerA(void* handle);

#ifdef __cplusplus
}
#endif

#endif
