/* hostlib: the stand-in for the host application's own library.
 *
 * Conventions:
 *  1. The four operations carry the host's ordinals (hostlib.def); the
 *     control interface (hostlib_*) sits above them and only the host
 *     program and the tests call it.
 *  2. Every posted request is copied at the moment of posting, the block
 *     and the record it points to, so a test reads exactly what the host
 *     received.
 *  3. Strings handed to the control interface are copied.
 */
#ifndef HOSTLIB_H
#define HOSTLIB_H

#if defined(_WIN32)
#if defined(HOSTLIB_BUILD)
#define HOSTLIB_API __declspec(dllexport)
#else
#define HOSTLIB_API __declspec(dllimport)
#endif
#else
#define HOSTLIB_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum { HOSTLIB_REQUEST_SIZE = 452, HOSTLIB_RECORD_SIZE = 148, HOSTLIB_MAX_POSTS = 256 };

/* Operations (ordinal in brackets). */
HOSTLIB_API const void *current_identity(void); /* [7] 8 bytes, or null */
HOSTLIB_API int post_request(void *block);      /* [10] the host takes a report */
HOSTLIB_API const char *home_directory(void);   /* [12] ends with a separator */
HOSTLIB_API int entry_hook(void);               /* [44] counted */

/* Control interface. */
typedef void (*hostlib_trace_fn)(const char *line);

HOSTLIB_API void hostlib_reset(void);                       /* home "", identity default, counts 0 */
HOSTLIB_API void hostlib_set_home(const char *directory);   /* what home_directory() returns */
HOSTLIB_API void hostlib_set_identity(const void *identity); /* 8 bytes copied; null: returns null */
HOSTLIB_API unsigned long hostlib_hook_count(void);         /* entry_hook calls so far */
HOSTLIB_API int hostlib_post_count(void);                   /* requests posted so far */
/* Copies post INDEX (from 0); the record is zero when its pointer was null.
 * Returns 0, or -1 when there is no such post. */
HOSTLIB_API int hostlib_post(int index, unsigned char block[HOSTLIB_REQUEST_SIZE],
                             unsigned char record[HOSTLIB_RECORD_SIZE]);
HOSTLIB_API void hostlib_set_trace(hostlib_trace_fn fn);   /* one line per operation but entry_hook */
HOSTLIB_API void hostlib_trace_hooks(int on);              /* also trace entry_hook calls */

#ifdef __cplusplus
}
#endif

#endif
