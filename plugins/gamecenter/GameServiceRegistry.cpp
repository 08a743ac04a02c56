/*
 * Keeps the installed service pointer in a file-local static; Install replaces it, Installed reads
 * it, and the registry never owns it.
 */
#include "GameServiceRegistry.h"

namespace Kel {

namespace {

MGameService* sInstalled = nullptr;

} // anonymous namespace

void GameServiceRegistry::Install(MGameService* service)
{
    sInstalled = service;
}

MGameService* GameServiceRegistry::Installed()
{
    return sInstalled;
}

} // namespace Kel
