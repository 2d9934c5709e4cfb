/*
 * Sets each of a model's eight layers shown or hidden from the matching mask bit, doing nothing
 * without graphics or for a negative handle.
 */
#include "world/npc/npc_sync_layers.h"

#include "core/client_interface.h"
#include "platform/graphics/graphic.h"

void SShowModelLayers(int32_t handle, int32_t mask)
{
    IGraphic* graphic = SGetGraphic();
    if (graphic == nullptr || handle < 0)
        return;
    for (int32_t layer = 0; layer < 8; ++layer) {
        if ((mask & (1 << layer)) != 0)
            graphic->ShowObjectLayer(handle, layer);
        else
            graphic->HideObjectLayer(handle, layer);
    }
}
