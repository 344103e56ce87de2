#pragma once

// Applies the marked fields of a template to the tagged areas, or to all.
void GlobalChange();
