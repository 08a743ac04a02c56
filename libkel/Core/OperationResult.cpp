/*
 * Builds success or failure results with an optional shared message. A missing message is stored
 * as a null pointer, and the two getters turn that null into "" or a shared empty string, so
 * callers never see null.
 */
#include "Core/OperationResult.h"

namespace Kel {

namespace {

// Null and empty text both give a null pointer, so a result without a message allocates nothing.
SharedPtr<std::string> MessageFromText(const char* text)
{
    if (!text || '\0' == text[0])
    {
        return SharedPtr<std::string>();
    }
    return SharedPtr<std::string>(new std::string(text));
}

const SharedPtr<std::string>& SharedEmptyString()
{
    // Made once, thread-safely, on first use; copies held elsewhere keep it
    // alive past its destruction at exit.
    static const SharedPtr<std::string> sEmpty(new std::string());
    return sEmpty;
}

} // namespace

OperationResult::OperationResult(bool success, const char* message)
:   fSuccess(success),
    fMessage(MessageFromText(message))
{
}

// A shared message is kept as given, even when it points to an empty string.
OperationResult::OperationResult(bool success, const SharedPtr<std::string>& message)
:   fSuccess(success),
    fMessage(message)
{
}

OperationResult OperationResult::SucceededWith(const char* message)
{
    return OperationResult(true, message);
}

OperationResult OperationResult::SucceededWith(const SharedPtr<std::string>& message)
{
    return OperationResult(true, message);
}

OperationResult OperationResult::FailedWith(const char* message)
{
    return OperationResult(false, message);
}

OperationResult OperationResult::FailedWith(const SharedPtr<std::string>& message)
{
    return OperationResult(false, message);
}

const OperationResult& OperationResult::Succeeded()
{
    static const OperationResult* sSucceeded = new OperationResult(true, nullptr); // never destroyed: usable until exit
    return *sSucceeded;
}

const char* OperationResult::GetMessage() const
{
    return fMessage.NotNull() ? fMessage->c_str() : "";
}

SharedPtr<std::string> OperationResult::GetMessageAsSharedPointer() const
{
    // Returns the stored pointer itself, so every holder shares one string.
    return fMessage.NotNull() ? fMessage : SharedEmptyString();
}

} // namespace Kel
