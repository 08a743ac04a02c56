// Kel::OperationResult: success or failure of an engine or platform
// operation, with an optional message. Base of the typed value results.
#ifndef KEL_CORE_OPERATIONRESULT_H
#define KEL_CORE_OPERATIONRESULT_H

#include "Core/SharedPtr.h"

#include <string>

namespace Kel {

class OperationResult
{
public:
    // An empty or null message text gives a result without a message.
    OperationResult(bool success, const char* message);
    OperationResult(bool success, const SharedPtr<std::string>& message);
    virtual ~OperationResult() = default;

    OperationResult(const OperationResult&) = default;
    OperationResult& operator=(const OperationResult&) = default;

    static OperationResult SucceededWith(const char* message);
    static OperationResult SucceededWith(const SharedPtr<std::string>& message);
    static OperationResult FailedWith(const char* message);
    static OperationResult FailedWith(const SharedPtr<std::string>& message);

    // The process-wide success without a message.
    static const OperationResult& Succeeded();

    bool HasSucceeded() const { return fSuccess; }
    bool HasFailed() const { return !fSuccess; }

    // Never null: "" when there is no message. Valid while this result lives.
    const char* GetMessage() const;

    // The message, or the process-wide shared empty string when there is none.
    SharedPtr<std::string> GetMessageAsSharedPointer() const;

private:
    bool fSuccess;
    SharedPtr<std::string> fMessage;
};

} // namespace Kel

#endif
