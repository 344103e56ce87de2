#include "editors/global_change.h"

// Not built yet: the key does nothing until the editor lands.
void GlobalChange() {}
