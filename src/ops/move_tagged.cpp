#include "ops/move_tagged.h"

// Not built yet: the browser's key does nothing until the operation lands.
void MoveTagged(int32_t /*p*/) {}
