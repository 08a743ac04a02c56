#include "Physics/PhysicsDestructionListener.h"

#include "UserdataWrapper.h"

#include <box2d/b2_joint.h>

namespace Kel {

void PhysicsDestructionListener::SayGoodbye(b2Joint* joint)
{
    void* data = reinterpret_cast<void*>(joint->GetUserData().pointer);
    if (data && data != UserdataWrapper::GetFinalizedValue())
    {
        static_cast<UserdataWrapper*>(data)->ClearObject();
    }
}

void PhysicsDestructionListener::SayGoodbye(b2Fixture*)
{
}

} // namespace Kel
