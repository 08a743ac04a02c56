// The once-per-update hook through which the display lets its owner step
// per-frame simulation (the physics world) before enterFrame is dispatched.
#ifndef KEL_MFRAME_UPDATER_H
#define KEL_MFRAME_UPDATER_H

namespace Kel {

class MFrameUpdater
{
public:
    virtual void UpdateFrame() = 0;

protected:
    ~MFrameUpdater() = default;
};

} // namespace Kel

#endif
