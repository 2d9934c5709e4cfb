#pragma once
#include <cstdint>

// Shows the layers 0..7 of a model whose bits are set in the mask and hides
// the others (nothing without graphics or for handle -1). Kept apart from
// the world object's headers, which do not see the graphics interface.
void SShowModelLayers(int32_t handle, int32_t mask);
