// The stand-in host library: what the plug-ins call, and a control
// interface through which the host program and the tests set it up and read
// back what the plug-ins posted.
#include "hostlib.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Keeps everything in one static record that both sides share. The host program sets the home, the
// identity and a trace function through the hostlib_ calls; the plug-in asks for the first two and
// posts requests, whose copies the host then reads back by index. hostlib_reset comes before the
// settings, since it would wipe them.
struct posted {
    unsigned char block[HOSTLIB_REQUEST_SIZE];
    unsigned char record[HOSTLIB_RECORD_SIZE];
};

// host starts with the same eight bytes, so the identity before the first reset matches the one
// after it.
const unsigned char default_identity[8] = {'X', 'F', 'E', 'R', 'T', 'E', 'S', 'T'};

struct hostlib_state {
    char *home;
    bool identity_null;
    unsigned char identity[8];
    unsigned long hooks;
    int post_count;
    posted posts[HOSTLIB_MAX_POSTS];
    hostlib_trace_fn trace;
    bool trace_hooks;
} host = {nullptr, false, {'X', 'F', 'E', 'R', 'T', 'E', 'S', 'T'}, 0, 0, {}, nullptr, false};

void trace(const char *line) {
    if (host.trace) host.trace(line);
}

}  // namespace

extern "C" {

const void *current_identity(void) {
    trace("current_identity");
    return host.identity_null ? nullptr : host.identity;
}

int post_request(void *block) {
    trace("post_request");
    if (host.post_count < HOSTLIB_MAX_POSTS && block) {
        posted &p = host.posts[host.post_count];
        memcpy(p.block, block, sizeof p.block);
        // Bytes 16 to 19 of the block are the record's address in 32 bits, so the record has to
        // lie where such an address reaches; 0 means no record, and zeros are kept in its place.
        uint32_t record = 0;
        memcpy(&record, p.block + 16, sizeof record);
        if (record)
            memcpy(p.record, reinterpret_cast<const void *>(static_cast<uintptr_t>(record)),
                   sizeof p.record);
        else
            memset(p.record, 0, sizeof p.record);
    }
    // Counts calls past HOSTLIB_MAX_POSTS too, so the count can exceed the posts kept, which is
    // why hostlib_post tests the index against both.
    host.post_count++;
    return 0;
}

// The pointer to a home that was set is good until the next hostlib_set_home or hostlib_reset
// frees it.
const char *home_directory(void) {
    trace("home_directory");
    return host.home ? host.home : "";
}

int entry_hook(void) {
    host.hooks++;
    if (host.trace_hooks) trace("entry_hook");
    return 0;
}

void hostlib_reset(void) {
    free(host.home);
    host.home = nullptr;
    host.identity_null = false;
    memcpy(host.identity, default_identity, sizeof host.identity);
    host.hooks = 0;
    host.post_count = 0;
    host.trace = nullptr;
    host.trace_hooks = false;
}

void hostlib_set_home(const char *directory) {
    // The old copy goes first, so DIRECTORY must not be the pointer home_directory returned.
    free(host.home);
    host.home = nullptr;
    if (!directory) return;
    size_t n = strlen(directory) + 1;
    host.home = static_cast<char *>(malloc(n));
    if (host.home) memcpy(host.home, directory, n);
}

void hostlib_set_identity(const void *identity) {
    host.identity_null = identity == nullptr;
    if (identity) memcpy(host.identity, identity, sizeof host.identity);
}

unsigned long hostlib_hook_count(void) { return host.hooks; }

int hostlib_post_count(void) { return host.post_count; }

// BLOCK or RECORD may be null when only the other is wanted.
int hostlib_post(int index, unsigned char block[HOSTLIB_REQUEST_SIZE],
                 unsigned char record[HOSTLIB_RECORD_SIZE]) {
    if (index < 0 || index >= host.post_count || index >= HOSTLIB_MAX_POSTS) return -1;
    if (block) memcpy(block, host.posts[index].block, HOSTLIB_REQUEST_SIZE);
    if (record) memcpy(record, host.posts[index].record, HOSTLIB_RECORD_SIZE);
    return 0;
}

void hostlib_set_trace(hostlib_trace_fn fn) { host.trace = fn; }

void hostlib_trace_hooks(int on) { host.trace_hooks = on != 0; }

}  // extern "C"
