// The two scene queries of the position code and the model looks, kept
// apart from the world object's headers.
#include "core/client_interface.h"
#include "platform/graphics/graphic.h"

int32_t SCameraHeading()
{
    IGraphic* graphic = SGetGraphic();
    return graphic != nullptr ? graphic->GetCameraParam(10) : 0;
}

void SHideSceneObject(int32_t handle)
{
    if (IGraphic* graphic = SGetGraphic())
        graphic->SetObjectVisible(handle, 0, 0);
}
