// Kel::ValueResult<T>: an operation result that carries a value: the value
// on success; on failure the message and T's zero value (false, 0, an empty
// pointer, a default preference value), so that a caller that forgets to
// look at the flag still reads something harmless.
//
// Made through the named constructors only: a result built from a bare
// value or message could not tell a C string message from a bool value.
#ifndef KEL_PLATFORM_INTERFACE_VALUERESULT_H
#define KEL_PLATFORM_INTERFACE_VALUERESULT_H

#include "Core/OperationResult.h"

namespace Kel {

template <typename T>
class ValueResult : public OperationResult
{
public:
    static ValueResult SucceededWith(const T& value) { return ValueResult(true, SharedPtr<std::string>(), value); }
    static ValueResult FailedWith(const char* message) { return ValueResult(false, message); }
    static ValueResult FailedWith(const SharedPtr<std::string>& message) { return ValueResult(false, message); }

    ValueResult(const ValueResult&) = default;
    ValueResult& operator=(const ValueResult&) = default;
    ~ValueResult() override = default;

    const T& GetValue() const { return fValue; }

protected:
    ValueResult(bool success, const SharedPtr<std::string>& message, const T& value)
    :   OperationResult(success, message),
        fValue(value)
    {
    }
    ValueResult(bool success, const char* message, const T& value)
    :   OperationResult(success, message),
        fValue(value)
    {
    }
    ValueResult(bool success, const char* message)
    :   OperationResult(success, message),
        fValue()
    {
    }
    ValueResult(bool success, const SharedPtr<std::string>& message)
    :   OperationResult(success, message),
        fValue()
    {
    }

private:
    T fValue;
};

} // namespace Kel

#endif // KEL_PLATFORM_INTERFACE_VALUERESULT_H
