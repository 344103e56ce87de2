#include "ops/delete_areas.h"

// Not built yet: the browser's key does nothing until the operation lands.
void DeleteTagged(int32_t /*p*/) {}
