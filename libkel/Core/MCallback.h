// Something that can be called back with no arguments: the frame timer calls
// the runtime through it once per tick.
#ifndef KEL_CORE_MCALLBACK_H
#define KEL_CORE_MCALLBACK_H

namespace Kel {

class MCallback
{
public:
    virtual void operator()() = 0;

protected:
    ~MCallback() = default;
};

} // namespace Kel

#endif
