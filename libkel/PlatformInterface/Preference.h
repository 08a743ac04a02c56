// Kel::Preference: one named preference value, and what the platform's
// preference store answers for one read. A read either finds a value, fails
// with a message, or finds nothing stored under the key; a missing key is a
// failure that says so (WasValueNotFound), so that the `system` library can
// stay silent about it and loud about real failures.
#ifndef KEL_PLATFORM_INTERFACE_PREFERENCE_H
#define KEL_PLATFORM_INTERFACE_PREFERENCE_H

#include "PlatformInterface/PreferenceValue.h"

#include <string>

namespace Kel {

class PreferenceCollection;

class Preference
{
public:
    class ReadValueResult : public ValueResult<PreferenceValue>
    {
    public:
        ReadValueResult(bool success, const char* message, const PreferenceValue& value, bool valueNotFound);
        ReadValueResult(bool success, const SharedPtr<std::string>& message, const PreferenceValue& value,
                        bool valueNotFound);
        ReadValueResult(const ReadValueResult&) = default;
        ReadValueResult& operator=(const ReadValueResult&) = default;
        ~ReadValueResult() override = default;

        static ReadValueResult SucceededWith(const PreferenceValue& value);
        static ReadValueResult FailedWith(const char* message);
        static ReadValueResult FailedWith(const SharedPtr<std::string>& message);

        // True only for the failure that means that no preference has the key.
        bool WasValueNotFound() const { return fValueNotFound; }

        // "Preference not found.": readers that find nothing answer a copy.
        static const ReadValueResult kValueNotFound;

    private:
        bool fValueNotFound;
    };

public:
    // A key given as a C string is copied (null gives ""); a shared key is
    // shared (an empty pointer gives a new ""). The value is copied, its
    // text shared.
    explicit Preference(const char* keyName);
    explicit Preference(const SharedPtr<std::string>& keyName);
    Preference(const char* keyName, const PreferenceValue& value);
    Preference(const SharedPtr<std::string>& keyName, const PreferenceValue& value);
    virtual ~Preference() = default;

    Preference(const Preference&) = default;
    Preference& operator=(const Preference&) = default;

    // Valid while the preference lives.
    const char* GetKeyName() const { return fKeyName->c_str(); }
    SharedPtr<std::string> GetKeyNameAsSharedPointer() const { return fKeyName; }

    PreferenceValue GetValue() const { return fValue; }
    void SetValue(const PreferenceValue& value) { fValue = value; }

private:
    SharedPtr<std::string> fKeyName;
    PreferenceValue fValue;
};

} // namespace Kel

#endif // KEL_PLATFORM_INTERFACE_PREFERENCE_H
