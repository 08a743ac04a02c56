/*
 * Builds the three read results through one private constructor, which stores a null value as
 * empty text, so GetValue always answers a string.
 */
#include "Platform/Preference.h"

namespace Kel {

Preference::ReadValueResult::ReadValueResult(bool success, const char* message, bool notFound, const char* value)
:   OperationResult(success, message),
    fNotFound(notFound),
    fValue(value ? value : "")
{
}

Preference::ReadValueResult Preference::ReadValueResult::SucceededWith(const char* value)
{
    return ReadValueResult(true, nullptr, false, value);
}

Preference::ReadValueResult Preference::ReadValueResult::FailedWith(const char* message)
{
    return ReadValueResult(false, message, false, nullptr);
}

// Succeeds yet carries no value, so HasSucceeded is true while HasFoundValue is false.
Preference::ReadValueResult Preference::ReadValueResult::NotFound()
{
    return ReadValueResult(true, nullptr, true, nullptr);
}

} // namespace Kel
