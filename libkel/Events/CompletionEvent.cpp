/*
 * Names the "completion" event; Push adds only the base `name` field.
 */
#include "Events/CompletionEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char CompletionEvent::kName[] = "completion";

const char* CompletionEvent::Name() const
{
    return kName;
}

} // namespace Kel
