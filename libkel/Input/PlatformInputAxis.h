// Kel::PlatformInputAxis: one axis of an input device: its descriptor, what
// it measures, its range and accuracy. Its Lua face is a plain table.
#ifndef KEL_INPUT_PLATFORMINPUTAXIS_H
#define KEL_INPUT_PLATFORMINPUTAXIS_H

#include "Input/InputAxisDescriptor.h"
#include "Input/InputAxisType.h"

struct lua_State;

namespace Kel {

class PlatformInputAxis
{
public:
    explicit PlatformInputAxis(const InputAxisDescriptor& descriptor);
    virtual ~PlatformInputAxis() = default;
    PlatformInputAxis(const PlatformInputAxis&) = delete;
    PlatformInputAxis& operator=(const PlatformInputAxis&) = delete;

    const InputAxisDescriptor& GetDescriptor() const { return fDescriptor; }
    const InputAxisType& GetType() const { return fType; }
    void SetType(const InputAxisType& type) { fType = type; }
    float GetMinimum() const { return fMinimum; }
    void SetMinimum(float value) { fMinimum = value; }
    float GetMaximum() const { return fMaximum; }
    void SetMaximum(float value) { fMaximum = value; }
    float GetAccuracy() const { return fAccuracy; }
    // A negative accuracy is stored as 0.
    void SetAccuracy(float value) { fAccuracy = value < 0.0f ? 0.0f : value; }
    // True after construction; the host may give it a meaning of its own.
    bool IsNormalizedByRange() const { return fFlag; }
    void SetNormalizedByRange(bool flag) { fFlag = flag; }

    // A new table: descriptor, number, type, minValue, maxValue, accuracy.
    virtual void PushTo(lua_State* L) const;
    // Both halves of a range around zero map to [-1, 0) and [0, 1]
    // separately; a range on one side of zero maps onto [0, 1].
    virtual float GetNormalizedValue(float rawValue) const;

private:
    InputAxisDescriptor fDescriptor;
    InputAxisType fType;
    float fMinimum;
    float fMaximum;
    float fAccuracy;
    bool fFlag;
};

} // namespace Kel

#endif // KEL_INPUT_PLATFORMINPUTAXIS_H
