/* The option dialog frame, and what each deliverable supplies to it.
 *
 * 1. The frame owns the flow of setup_parms; a deliverable supplies four
 *    pieces: its initial marks, a token handler, the initial field and a
 *    key handler, plus the answer its marks give.
 * 2. All working state is module-wide (frame_state), one set per loaded
 *    library; nothing is kept per instance.
 * 3. work_buffer holds in turn the screen-file name, each token of the scan
 *    and, once the user accepts, the composed parameter string.
 * 4. Every function calls entry_hook() before anything else.
 */
#ifndef FRAME_FRAME_H
#define FRAME_FRAME_H

#include <string.h>
#if !defined(_WIN32)
#include <strings.h>
#endif

#include "host_records.h"
#include "toolkit.h"

/* What tells the two deliverables apart, compiled into one of them. */
struct plugin_identity {
    const char *display_name;       /* what get_name gives */
    const char *module_name;        /* 8 characters: source of our own reports */
    const char *screen_base;        /* 8 characters: names the screen files */
};

/* Tokens are compared without regard to letter case. */
#if defined(_WIN32)
#define same_token(a, b) (_stricmp((a), (b)) == 0)
#else
#define same_token(a, b) (strcasecmp((a), (b)) == 0)
#endif

extern const plugin_identity plugin;

enum { WORK_BUFFER_SIZE = 264, TOKEN_LIMIT = 20, ANSWER_LIMIT = 3 };

struct frame_state {
    host_context *context;         /* of the call in progress */
    tk_dialog *dialog;             /* loaded, until closed */
    bool answer_composed;          /* work_buffer holds the answer of this run */
    char work_buffer[WORK_BUFFER_SIZE];
};

extern frame_state frame;

/* The text of a marked option field; an unmarked one has the empty text. */
extern const char mark_text[];

/* Supplied by the deliverable. */
void options_initial_marks(void);            /* once the dialog has its attributes */
void options_token(const char *token);       /* each token of the parameter string */
int options_initial_field(void);             /* where the cursor starts */
unsigned char option_key_handler(tk_dialog *dialog, int key);
const char *options_answer(void);            /* the new parameter string, at most ANSWER_LIMIT characters */

/* Supplied by the frame. */
bool is_marked(int field);                    /* the field's text begins with the mark */
void frame_compose_answer(void);              /* the deliverable's answer into work_buffer */
void fill_screen_tables(void);                /* at load, before any export runs */

/* The key handling both deliverables share: option fields in walking
 * order, and what the select event and the space do on one of them. */
struct option_keys {
    const int *fields;
    int count;
    void (*on_select)(int field);
    void (*on_space)(int field);
};

/* Applies the shared key rules; true when the key was consumed. */
unsigned char handle_option_key(const option_keys *keys, tk_dialog *dialog, int key);

#endif
