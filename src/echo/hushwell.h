/* Hushwell: the echo-suppression interface of the phone's audio path, over frames of 16-bit samples at
 * 8000 samples a second. Every function takes the address of the caller's handle variable first. */
#ifndef HUSHWELL_H
#define HUSHWELL_H

#include <stdint.h>

#if defined(HUSHWELL_BUILDING)
#define HUSHWELL_EXPORT __attribute__((visibility("default")))
#else
#define HUSHWELL_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HushEcState* HUSH_EC_HANDLE; /* NOLINT(modernize-use-using): a C header */

/* Results. */
#define HUSH_EC_OK 0
#define HUSH_EC_BAD_ARGUMENT (-1)
#define HUSH_EC_BAD_DELAY (-2)

/* Allocates the suppressor state and stores it in *handle. */
HUSHWELL_EXPORT int HUSH_EC_create(HUSH_EC_HANDLE* handle);

/* The phone passes (handle, 8000, 1, 0, 0). */
HUSHWELL_EXPORT int HUSH_EC_Init(HUSH_EC_HANDLE* handle, int sampleRate, int mode, int option1, int option2);

/* The samples just played (far end); count of them. */
HUSHWELL_EXPORT int HUSH_EC_Apply_Farend(HUSH_EC_HANDLE* handle, const int16_t* samples, int count);

/* Writes count samples of suppressed near-end audio to output. delay, read as a signed 16-bit value, is the
 * echo path in milliseconds: outside 10 to 1000 the result is HUSH_EC_BAD_DELAY (the output is still
 * written). */
HUSHWELL_EXPORT int HUSH_EC_Apply_Nearend(HUSH_EC_HANDLE* handle, const int16_t* input, int16_t* output,
                                          int count, int delay);

/* Frees the state that *handle points to; the caller then clears its handle. */
HUSHWELL_EXPORT int HUSH_EC_FREE(HUSH_EC_HANDLE* handle);

/* The library's version, as "major.minor.patch". handle may be null. */
HUSHWELL_EXPORT const char* HUSH_EC_Get_Version(HUSH_EC_HANDLE* handle);

#ifdef __cplusplus
}
#endif

#endif /* HUSHWELL_H */
