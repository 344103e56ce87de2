#include "ops/insert_area.h"

// Not built yet: the browser's key does nothing until the operation lands.
void InsertArea(int32_t /*p*/) {}
