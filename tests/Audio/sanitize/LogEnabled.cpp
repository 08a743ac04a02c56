// The sanitized mixer test programs link the engine log alone, without the
// allocator that decides whether logging is on: it is on.
bool Kel_LogIsEnabled()
{
    return true;
}
