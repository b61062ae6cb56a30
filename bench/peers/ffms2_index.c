// SPDX-License-Identifier: GPL-3.0-or-later
// Times FFMS2's indexing of the first video track of FILE, as a program
// using the library does it before it can ask for a frame: FFMS_CreateIndexer
// up to the index returned by FFMS_DoIndexing2. Prints one JSON line with
// the milliseconds and the frames the index counts.
//   ffms2_index FILE
#include <ffms.h>

#include <stdio.h>
#include <time.h>

static double nowMs(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: ffms2_index FILE\n");
        return 2;
    }
    char message[1024];
    FFMS_ErrorInfo err = { 0, 0, sizeof message, message };
    FFMS_Init(0, 0);
    const double start = nowMs();
    FFMS_Indexer *indexer = FFMS_CreateIndexer(argv[1], &err);
    if (!indexer) {
        fprintf(stderr, "ffms2_index: %s\n", message);
        return 1;
    }
    FFMS_Index *index = FFMS_DoIndexing2(indexer, FFMS_IEH_ABORT, &err);
    const double indexed = nowMs();
    if (!index) {
        fprintf(stderr, "ffms2_index: %s\n", message);
        return 1;
    }
    const int track = FFMS_GetFirstTrackOfType(index, FFMS_TYPE_VIDEO, &err);
    const int frames = track < 0 ? -1 : FFMS_GetNumFrames(FFMS_GetTrackFromIndex(index, track));
    printf("{\"frames\": %d, \"index_ms\": %.1f}\n", frames, indexed - start);
    FFMS_DestroyIndex(index);
    return 0;
}
