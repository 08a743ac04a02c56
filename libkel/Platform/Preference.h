// Kel::Preference: what the platform's preference store answers for one read.
// A read either finds a stored value, fails with a message, or finds nothing
// stored under the key; the three are told apart by the result, never by a
// special value. The stored value travels as text until the typed preference
// values exist; a store without values answers "not found" or a failure.
#ifndef KEL_PLATFORM_PREFERENCE_H
#define KEL_PLATFORM_PREFERENCE_H

#include "OperationResult.h"

#include <string>

namespace Kel {

class PreferenceCollection;

class Preference
{
public:
    class ReadValueResult : public OperationResult
    {
    public:
        static ReadValueResult SucceededWith(const char* value);
        static ReadValueResult FailedWith(const char* message);
        // Nothing is stored under the key; a success without a value.
        static ReadValueResult NotFound();

        bool HasFoundValue() const { return HasSucceeded() && !fNotFound; }
        bool IsNotFound() const { return fNotFound; }
        const std::string& GetValue() const { return fValue; }

    private:
        ReadValueResult(bool success, const char* message, bool notFound, const char* value);

        bool fNotFound;
        std::string fValue;
    };
};

} // namespace Kel

#endif // KEL_PLATFORM_PREFERENCE_H
