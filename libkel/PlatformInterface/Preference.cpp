/*
 * Builds preference read results and preferences. Both result constructors hand success, message
 * and value to ValueResult and add the not-found flag. The static factories always set that flag
 * to false, and kValueNotFound is the one result here that sets it. The Preference constructors
 * pass the key through two helpers, so every preference built here holds a non-empty key pointer
 * that GetKeyName can dereference.
 */
#include "PlatformInterface/Preference.h"

namespace Kel {

namespace {

// Copies the text into a new shared string; a null pointer becomes an empty key rather than an
// empty pointer.
SharedPtr<std::string> KeyFromText(const char* text)
{
    return SharedPtr<std::string>(new std::string(text ? text : ""));
}

// Shares the caller's string when there is one; an empty pointer gets a fresh empty string
// instead.
SharedPtr<std::string> SharedKey(const SharedPtr<std::string>& key)
{
    return key.NotNull() ? key : SharedPtr<std::string>(new std::string());
}

} // anonymous namespace

Preference::ReadValueResult::ReadValueResult(bool success, const char* message, const PreferenceValue& value,
                                             bool valueNotFound)
:   ValueResult<PreferenceValue>(success, message, value),
    fValueNotFound(valueNotFound)
{
}

Preference::ReadValueResult::ReadValueResult(bool success, const SharedPtr<std::string>& message,
                                             const PreferenceValue& value, bool valueNotFound)
:   ValueResult<PreferenceValue>(success, message, value),
    fValueNotFound(valueNotFound)
{
}

Preference::ReadValueResult Preference::ReadValueResult::SucceededWith(const PreferenceValue& value)
{
    // An empty shared message pointer, so a success carries no message text.
    return ReadValueResult(true, SharedPtr<std::string>(), value, false);
}

Preference::ReadValueResult Preference::ReadValueResult::FailedWith(const char* message)
{
    return ReadValueResult(false, message, PreferenceValue(), false);
}

Preference::ReadValueResult Preference::ReadValueResult::FailedWith(const SharedPtr<std::string>& message)
{
    return ReadValueResult(false, message, PreferenceValue(), false);
}

// A failure, not a success, so callers that check only HasFailed still treat a missing key as an
// unsuccessful read; WasValueNotFound is what tells it apart from a real failure.
const Preference::ReadValueResult Preference::ReadValueResult::kValueNotFound(false, "Preference not found.",
                                                                            PreferenceValue(), true);

Preference::Preference(const char* keyName)
:   fKeyName(KeyFromText(keyName))
{
}

Preference::Preference(const SharedPtr<std::string>& keyName)
:   fKeyName(SharedKey(keyName))
{
}

Preference::Preference(const char* keyName, const PreferenceValue& value)
:   fKeyName(KeyFromText(keyName)),
    fValue(value)
{
}

Preference::Preference(const SharedPtr<std::string>& keyName, const PreferenceValue& value)
:   fKeyName(SharedKey(keyName)),
    fValue(value)
{
}

} // namespace Kel
