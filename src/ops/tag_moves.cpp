/*
 * Tests each record number below count, leaving tags beyond it uncounted.
 */
#include "ops/tag_moves.h"

int32_t CountTagged(int32_t count) {
    int32_t tagged = 0;
    for (int32_t i = 0; i < count; ++i)
        if (IsTagged(i)) ++tagged;
    return tagged;
}
