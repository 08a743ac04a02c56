/*
 * Keeps a registry from name to factory: Register fills it, Unregister erases from it, and Create
 * looks it up to make a new delegate. The map is allocated on first use and never freed.
 */
#include "platform/ios/ZolvinDelegate.h"

#include <map>

namespace Kel {

namespace {

std::map<std::string, ZolvinDelegate::Factory>& Classes()
{
    static auto* sClasses = new std::map<std::string, ZolvinDelegate::Factory>();
    return *sClasses;
}

} // anonymous namespace

void ZolvinDelegate::Register(const char* name, Factory factory)
{
    // A null name or an empty factory is ignored.
    if (name && factory)
    {
        Classes()[name] = std::move(factory);
    }
}

void ZolvinDelegate::Unregister(const char* name)
{
    if (name)
    {
        Classes().erase(name);
    }
}

ZolvinDelegate* ZolvinDelegate::Create(const char* name)
{
    auto it = name ? Classes().find(name) : Classes().end();
    return it == Classes().end() ? nullptr : it->second();
}

} // namespace Kel
