#include "ops/copy_tagged.h"

// Not built yet: the browser's key does nothing until the operation lands.
void CopyTagged(int32_t /*p*/) {}
