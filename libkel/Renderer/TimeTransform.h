#ifndef KEL_RENDERER_TIMETRANSFORM_H
#define KEL_RENDERER_TIMETRANSFORM_H

// Effects read the total time in their kernels, a value that grows without
// bound and loses the precision a kernel needs (above all on GPUs without
// high-precision fragment shaders). A time transform maps it to a bounded or
// periodic value just before a draw's uniforms are recorded, once per binding
// stamp of the time uniform.

#include <cstdint>

struct lua_State;

namespace Kel {

class Uniform;

struct TimeTransform
{
    // Replaces value with its transform.
    typedef void (*FunctionType)(float& value, float rangeOrAmplitude, float frequency,
                                 float shift);

    static void Modulo(float& value, float range, float frequency, float shift);
    static void Pingpong(float& value, float range, float frequency, float shift);
    static void Sine(float& value, float amplitude, float frequency, float shift);

    // The process-wide default: pingpong over 18000 s where the GPU has
    // high-precision fragment shaders (the display knows), else over 50 s.
    // The cached value and stamp are left alone.
    static void SetDefault(TimeTransform& transform, bool gpuSupportsHighPrecisionFragmentShaders);

    // Lua parsing of a {func = ..., ...} table. Warnings name context (the
    // Lua function that parses) first; bad tables never raise errors, and
    // the stack is left as it was.
    static const char* FindFunc(lua_State* L, int index, const char* context);
    static void SetFunc(TimeTransform& transform, lua_State* L, int index, const char* context,
                        const char* funcName);
    static void ReadParameter(lua_State* L, int index, float& out, const char* funcName,
                              const char* fieldName, const char* context);

    // Writes the transformed time into the uniform; the raw time is saved
    // through rawTime (when given) the first time a stamp is seen, for the
    // caller to restore after recording. False when nothing was applied.
    static bool Apply(TimeTransform* transform, Uniform* time, float* rawTime, uint32_t stamp);

    // Same pointer (both null included), or the same function and parameters;
    // the cache is not compared.
    static bool Equivalent(const TimeTransform* a, const TimeTransform* b);

    TimeTransform();

    // nil without a function, else the table display.getDefault returns.
    int Push(lua_State* L) const;

    const char* GetFuncName() const;

    FunctionType func;
    float rangeOrAmplitude;
    float frequency; // sine: 2 pi / period
    float shift;
    float value;   // the last transformed time
    int32_t stamp; // the binding stamp value was computed for; -1 when none
};

} // namespace Kel

#endif // KEL_RENDERER_TIMETRANSFORM_H
