// Brackets a stretch of engine work. The runtime implements it by forwarding
// to its platform's BeginRuntime / EndRuntime, so that event dispatch started
// from Lua locks what a platform entry would lock.
#ifndef KEL_MCRITICAL_SECTION_H
#define KEL_MCRITICAL_SECTION_H

namespace Kel {

class MCriticalSection
{
public:
    virtual void Begin() const = 0;
    virtual void End() const = 0;

protected:
    ~MCriticalSection() = default;
};

} // namespace Kel

#endif
