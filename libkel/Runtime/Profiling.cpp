/*
 * Implements the profile stack, the double-buffered records and the display library functions that
 * reach them from Lua. A profile becomes active by being pushed onto an intrusive stack linked
 * through fNext, whether through Scope, Begin or the Lua core's profile callback. Commit pops it
 * and swaps its buffers, so GetTimings always reads the last finished activation. Entries that
 * come from Lua pass through Profiling::AddEntry, which takes them only for the top profile. Sums
 * form a separate process-wide linked list that each Sum joins on construction and leaves on
 * destruction.
 */
#include "Runtime/Profiling.h"

#include "Core/AbsoluteTime.h"
#include "Core/Log.h"
#include "Lua/LuaArgs.h"

#include <utility>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel {

namespace {

// Head of the sums list, which is shared by every Profiling set rather than owned by one.
Profiling::Sum* sSums = nullptr;

} // namespace

// ----------------------------------------------------------------------------
// Profile

Profiling::Profile::Profile(Kel_Allocator* allocator, const char* name)
:   fFrameA(allocator),
    fFrameB(allocator),
    fCurrent(&fFrameA),
    fPrevious(&fFrameB),
    fName(allocator, name),
    fNext(nullptr)
{
}

void Profiling::Profile::Append(const Entry& entry, uint64_t time)
{
    fCurrent->Append(Profiling::Record{ entry.pointer, entry.kind, time });
}

void Profiling::Profile::Commit(Profiling& set)
{
    // After the swap, the records just taken become the reported ones. The older array is emptied
    // so it can be reused for the next activation.
    std::swap(fCurrent, fPrevious);
    fCurrent->Empty();

    if (fNext)
    {
        // The marker goes into the current records of the profile below, carrying this profile's
        // own name string as its text.
        fNext->fCurrent->Append(Profiling::Record{ GetName(), kTextEntry, kNestedMarkerTime });
    }
    // Pops this profile by making the one below the top. Clearing fNext keeps IsActive from
    // following a stale link the next time the profile is pushed.
    set.fTop = fNext;
    fNext = nullptr;
}

int Profiling::Profile::GetTimings(lua_State* L) const
{
    if (!lua_istable(L, 1))
    {
        lua_pushinteger(L, 0);
        return 1;
    }

    const Array<Profiling::Record>& frame = *fPrevious;
    const int count = frame.Length();

    // Times count from the first real entry: a nested marker has none.
    uint64_t start = 0;
    // Times are measured from the first record that is not a marker. With no records at all, the
    // loops below write nothing and 0 is pushed.
    for (int i = 0; i < count; ++i)
    {
        if (frame[i].time != kNestedMarkerTime)
        {
            start = frame[i].time;
            break;
        }
    }

    // Each record fills the pair of keys k and k + 1. For example, text "a" followed by two table
    // listeners fills keys 1 to 2 with "a" and 0, keys 3 to 4 with "@tableListeners" and false,
    // and keys 5 to 8 with the two listeners and their times, then pushes 8.
    int k = 1;
    int lastListenerKind = -1;
    for (int i = 0; i < count; ++i)
    {
        const Profiling::Record& r = frame[i];
        if (kTextEntry == r.kind)
        {
            if (r.pointer)
            {
                lua_pushstring(L, static_cast<const char*>(r.pointer));
            }
            else
            {
                lua_pushnil(L);
            }
        }
        else if ((kTableListenerEntry == r.kind || kFunctionListenerEntry == r.kind) && r.pointer)
        {
            // A header pair is written only when the listener kind changes. Text entries do not
            // reset lastListenerKind, so table, text, table produces a single header.
            if (r.kind != lastListenerKind)
            {
                lua_pushstring(L, kTableListenerEntry == r.kind ? "@tableListeners" : "@functionListeners");
                lua_rawseti(L, 1, k);
                lua_pushboolean(L, 0);
                lua_rawseti(L, 1, k + 1);
                k += 2;
                lastListenerKind = r.kind;
            }
            // The address goes back to Lua as light userdata, which serves only as an identity.
            lua_pushlightuserdata(L, const_cast<void*>(r.pointer));
        }
        else
        {
            lua_pushnil(L);
        }
        lua_rawseti(L, 1, k);

        // A nested marker has no time of its own, so false takes the place of a time.
        if (kNestedMarkerTime == r.time)
        {
            lua_pushboolean(L, 0);
        }
        else
        {
            // Any time earlier than start is clamped to 0, so the unsigned subtraction cannot
            // wrap.
            lua_pushnumber(L, lua_Number(Kel_AbsoluteToMicroseconds(r.time > start ? r.time - start : 0)));
        }
        lua_rawseti(L, 1, k + 1);
        k += 2;
    }
    lua_pushinteger(L, k - 1);
    return 1;
}

// ----------------------------------------------------------------------------
// Scope

Profiling::Scope::Scope(Profiling& set, int index)
:   fSet(set),
    fProfile(set.GetProfile(index))
{
    // A profile that is already on the stack is not pushed again, since pushing it twice would
    // link the chain into a loop.
    if (!set.IsActive(fProfile))
    {
        set.Push(fProfile);
    }
}

Profiling::Scope::~Scope()
{
    fProfile->Commit(fSet);
}

void Profiling::Scope::AddEntry(const char* text)
{
    // Stamps the text with the current time and appends it without checking whether this profile
    // is the top.
    fProfile->Append(Entry{ text, kTextEntry }, Kel_GetAbsoluteTime());
}

// ----------------------------------------------------------------------------
// Sums

Profiling::Sum::Sum(const char* sumName)
:   next(nullptr),
    name(sumName),
    total(0),
    count(0)
{
    // Walks to the tail, so the list keeps construction order, and GetSums reports sums in that
    // order.
    Sum** link = &sSums;
    while (*link)
    {
        link = &(*link)->next;
    }
    *link = this;
}

Profiling::Sum::~Sum()
{
    // Unlinks through a pointer to the link, so the head needs no special case. A sum that is not
    // in the list is left alone.
    for (Sum** link = &sSums; *link; link = &(*link)->next)
    {
        if (*link == this)
        {
            *link = next;
            break;
        }
    }
}

void Profiling::ResetSums()
{
    for (Sum* s = sSums; s; s = s->next)
    {
        s->total = 0;
        s->count = 0;
    }
}

int Profiling::GetSums(lua_State* L)
{
    int k = 0;
    if (lua_istable(L, 1))
    {
        for (Sum* s = sSums; s; s = s->next)
        {
            // Sums never added to are skipped. Each used sum writes name, microseconds and count,
            // so two used sums write keys 1 to 6 and push 6.
            if (0 == s->count)
            {
                continue;
            }
            lua_pushstring(L, s->name);
            lua_rawseti(L, 1, ++k);
            lua_pushnumber(L, lua_Number(Kel_AbsoluteToMicroseconds(s->total)));
            lua_rawseti(L, 1, ++k);
            lua_pushinteger(L, lua_Integer(s->count));
            lua_rawseti(L, 1, ++k);
        }
    }
    lua_pushinteger(L, k);
    return 1;
}

// ----------------------------------------------------------------------------
// The set

Profiling::Profiling(Kel_Allocator* allocator)
:   fProfiles(allocator),
    fTop(nullptr),
    fUpdateIndex(-1),
    fRenderIndex(-1)
{
    // These take indices 0 and 1 when both appends succeed, which are ids 1 and 2 on the Lua side;
    // a failed append leaves -1.
    fUpdateIndex = Create("update");
    fRenderIndex = Create("render");
}

Profiling::~Profiling()
{
}

int Profiling::Create(const char* name)
{
    Profile* profile = new Profile(fProfiles.GetAllocator(), name);
    // When the append fails, the new profile is deleted and the caller receives -1.
    if (!fProfiles.Append(profile))
    {
        delete profile;
        return -1;
    }
    return fProfiles.Length() - 1;
}

Profiling::Profile* Profiling::Find(const char* name) const
{
    if (!name)
    {
        return nullptr;
    }
    for (int i = 0; i < fProfiles.Length(); ++i)
    {
        // Create allows duplicate names, and Find answers the earliest profile with a given name.
        if (0 == Kel_StringCompare(fProfiles[i]->GetName(), name))
        {
            return fProfiles[i];
        }
    }
    return nullptr;
}

bool Profiling::IsActive(const Profile* profile) const
{
    for (const Profile* p = fTop; p; p = p->fNext)
    {
        if (p == profile)
        {
            return true;
        }
    }
    return false;
}

void Profiling::Push(Profile* profile)
{
    profile->fNext = fTop;
    fTop = profile;
}

Profiling::Profile* Profiling::Begin(int index)
{
    // Ids run from 1 to the profile count. A profile that is already active is refused, for the
    // same reason Scope avoids a double push.
    if (index <= 0 || index > fProfiles.Length())
    {
        return nullptr;
    }
    Profile* profile = fProfiles[index - 1];
    if (IsActive(profile))
    {
        return nullptr;
    }
    Push(profile);
    return profile;
}

// Handles come from Lua as light userdata, which a game can forge: they are
// compared with the top before anything reads through them.
void Profiling::AddEntry(Profile* profile, const Entry& entry)
{
    if (profile && profile == fTop)
    {
        profile->Append(entry, Kel_GetAbsoluteTime());
    }
}

void Profiling::End(Profile* profile)
{
    if (profile && profile == fTop)
    {
        profile->Commit(*this);
    }
}

void Profiling::ProfileCallback(unsigned int id, int flag, void* ud)
{
    Profiling* set = static_cast<Profiling*>(ud);
    // The callback ignores a null set and ids outside 1 to the profile count.
    if (!set || id < 1 || id > unsigned(set->fProfiles.Length()))
    {
        return;
    }
    Profile* profile = set->fProfiles[int(id) - 1];
    if (flag)
    {
        // Activation can be repeated without harm; a profile that is already on the stack stays
        // where it is.
        if (!set->IsActive(profile))
        {
            set->Push(profile);
        }
    }
    else if (profile == set->fTop)
    {
        profile->Commit(*set);
    }
}

// ----------------------------------------------------------------------------
// The display library's functions; upvalue 1 is the set.

namespace {

Profiling* SetOf(lua_State* L)
{
    // RegisterLuaFunctions binds the set as upvalue 1 of each closure.
    return static_cast<Profiling*>(lua_touserdata(L, lua_upvalueindex(1)));
}

int InitProfiling(lua_State* L)
{
    lua_setprofilecallback(L, &Profiling::ProfileCallback, SetOf(L));
    return 0;
}

// Names and ids are taken only as strings and numbers: Lua's conversions
// would let "1" begin profile 1 and 5 name a profile "5".
int AllocateProfile(lua_State* L)
{
    // A non-string name, or a failed Create, answers nil. Success answers the 1-based id.
    const int index = LUA_TSTRING == lua_type(L, 1) ? SetOf(L)->Create(lua_tostring(L, 1)) : -1;
    if (index < 0)
    {
        lua_pushnil(L);
        return 1;
    }
    lua_pushinteger(L, index + 1);
    return 1;
}

int BeginProfile(lua_State* L)
{
    lua_Number n = 0;
    if (LUA_TNUMBER == lua_type(L, 1))
    {
        LuaArgs::ToNumber(L, 1, LuaArgs::kFinite, n);
    }
    // Any number outside 1 to 0xffff, or any non-number, maps to 0, which Begin refuses. A
    // fraction truncates, so 2.7 begins profile 2.
    const int index = (n >= 1 && n <= 0xffff) ? int(n) : 0; // marker ids are 16-bit
    Profiling::Profile* profile = SetOf(L)->Begin(index);
    if (!profile)
    {
        lua_pushnil(L);
        return 1;
    }
    lua_pushlightuserdata(L, profile);
    lua_profilemark(L, index);
    return 1;
}

int AddProfileEntry(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TLIGHTUSERDATA)
    {
        return 0;
    }
    // The handle is not read here; Profiling::AddEntry compares it with the top before using it.
    Profiling::Profile* profile = static_cast<Profiling::Profile*>(lua_touserdata(L, 1));
    const int type = lua_type(L, 2);
    if (LUA_TTABLE == type || LUA_TFUNCTION == type)
    {
        const int kind = (LUA_TTABLE == type) ? Profiling::kTableListenerEntry : Profiling::kFunctionListenerEntry;
        SetOf(L)->AddEntry(profile, Profiling::Entry{ lua_topointer(L, 2), kind });
    }
    else
    {
        LuaArgs::ErrorLine(L, "Profile entry expected to be function or table listener, got %s\n", lua_typename(L, type));
    }
    return 0;
}

int EndProfile(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TLIGHTUSERDATA)
    {
        return 0;
    }
    SetOf(L)->End(static_cast<Profiling::Profile*>(lua_touserdata(L, 1)));
    // Mark 0 is sent even when the handle was not the top.
    lua_profilemark(L, 0);
    return 0;
}

int GetTimings(lua_State* L)
{
    // Argument 2 is the profile name, and argument 1 is the table that Profile::GetTimings fills.
    // An unknown name answers 0.
    Profiling::Profile* profile = (lua_type(L, 2) == LUA_TSTRING) ? SetOf(L)->Find(lua_tostring(L, 2)) : nullptr;
    if (!profile)
    {
        lua_pushinteger(L, 0);
        return 1;
    }
    return profile->GetTimings(L);
}

} // namespace

void Profiling::RegisterLuaFunctions(lua_State* L, Profiling* set)
{
    static const luaL_Reg kFunctions[] =
    {
        { "_initProfiling", KEL_LUA_CHECKED(InitProfiling) },
        { "_allocateProfile", KEL_LUA_CHECKED(AllocateProfile) },
        { "_beginProfile", KEL_LUA_CHECKED(BeginProfile) },
        { "_addProfileEntry", KEL_LUA_CHECKED(AddProfileEntry) },
        { "_endProfile", KEL_LUA_CHECKED(EndProfile) },
        { "getTimings", KEL_LUA_CHECKED(GetTimings) },
        { "getSums", KEL_LUA_CHECKED(GetSums) },
        { nullptr, nullptr }
    };
    // Each function gets its own closure with the set as its upvalue. After lua_pushcclosure the
    // target table sits at -2.
    for (const luaL_Reg* f = kFunctions; f->name; ++f)
    {
        lua_pushlightuserdata(L, set);
        lua_pushcclosure(L, f->func, 1);
        lua_setfield(L, -2, f->name);
    }
}

} // namespace Kel
