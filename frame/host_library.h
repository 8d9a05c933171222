/* The plug-ins' view of the host library, bound by ordinal (hostlib.def). */
#ifndef FRAME_HOST_LIBRARY_H
#define FRAME_HOST_LIBRARY_H

#if defined(_WIN32)
#define FRAME_IMPORT __declspec(dllimport)
#else
#define FRAME_IMPORT
#endif

extern "C" {
FRAME_IMPORT const void *current_identity(void); /* 7: 8 bytes naming the caller, or null */
FRAME_IMPORT int post_request(void *block);      /* 10: hands a request block to the host */
FRAME_IMPORT const char *home_directory(void);   /* 12: ends with a path separator */
FRAME_IMPORT int entry_hook(void);               /* 44: called first by every function */
}

#endif
