// The display's frame profiler: named profiles that record, for their last
// complete activation, a timed list of entries (engine steps named by text,
// Lua listeners named by their address). Lua reads a profile back with
// display.getTimings.
//
// Profiles nest on a stack: only the top receives entries through AddEntry,
// and a profile that ends while another is below it leaves a marker naming
// it (time all ones) in the one below. Each profile records into one array
// while the other holds the last committed activation; a commit swaps them,
// so recording allocates nothing once the arrays have grown.
//
// Names: a profile keeps its own copy of the name it was made with, so the
// caller's text (a Lua string a game may drop) need not outlive it, and the
// nested markers that point at the name stay readable for as long as the
// profile lives.
#ifndef KEL_PROFILING_H
#define KEL_PROFILING_H

#include "Core/Array.h"
#include "Core/PtrArray.h"
#include "Core/String.h"

#include <cstdint>

struct Kel_Allocator;
struct lua_State;

namespace Kel {

class Profiling
{
public:
    enum EntryKind
    {
        kTextEntry = 0,
        kTableListenerEntry = 1,
        kFunctionListenerEntry = 2,
    };

    // What an entry names: a text (not owned; it must outlive the profile's
    // next two commits) or the address of a Lua listener (never read).
    struct Entry
    {
        const void* pointer;
        int kind;
    };

    struct Record
    {
        const void* pointer;
        int kind;
        uint64_t time; // Kel_GetAbsoluteTime; kNestedMarkerTime for a nested profile
    };

    static constexpr uint64_t kNestedMarkerTime = ~uint64_t(0);

    class Profile
    {
    public:
        Profile(Kel_Allocator* allocator, const char* name);

        const char* GetName() const { return fName.GetString(); }
        Profile* GetNext() const { return fNext; }

        void Append(const Entry& entry, uint64_t time);
        // Makes the recorded activation the reported one, leaves a marker in
        // the profile below, and pops this profile.
        void Commit(Profiling& set);
        // Fills the table at stack index 1 with the last committed
        // activation as name, time pairs; pushes the last key written.
        int GetTimings(lua_State* L) const;

        const Array<Profiling::Record>& Current() const { return *fCurrent; }
        const Array<Profiling::Record>& Previous() const { return *fPrevious; }

    private:
        friend class Profiling;

        Array<Profiling::Record> fFrameA;
        Array<Profiling::Record> fFrameB;
        Array<Profiling::Record>* fCurrent;
        Array<Profiling::Record>* fPrevious;
        String fName;
        Profile* fNext;
    };

    // Block-scoped activation for engine code.
    class Scope
    {
    public:
        Scope(Profiling& set, int index);
        ~Scope();

        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

        // Records the text, whether or not the profile is the top.
        void AddEntry(const char* text);

    private:
        Profiling& fSet;
        Profile* fProfile;
    };

    // A named accumulator of the process-wide sums list; registers itself.
    struct Sum
    {
        explicit Sum(const char* name);
        ~Sum();
        void Add(uint64_t time) { total += time; ++count; }

        Sum* next;
        const char* name;
        uint64_t total;
        uint32_t count;
    };

public:
    explicit Profiling(Kel_Allocator* allocator);
    ~Profiling();

    Profiling(const Profiling&) = delete;
    Profiling& operator=(const Profiling&) = delete;

    // Appends a profile with a copy of name; answers its 0-based index.
    int Create(const char* name);
    Profile* Find(const char* name) const;
    // 1-based index; null for an unknown index or a profile already active.
    Profile* Begin(int index);
    void AddEntry(Profile* profile, const Entry& entry);
    void End(Profile* profile);

    int GetCount() const { return fProfiles.Length(); }
    Profile* GetProfile(int index) const { return fProfiles[index]; }
    Profile* GetTop() const { return fTop; }
    bool IsActive(const Profile* profile) const;
    int GetUpdateIndex() const { return fUpdateIndex; }
    int GetRenderIndex() const { return fRenderIndex; }

    // The Lua core's profile callback (lua_setprofilecallback): a flag
    // other than 0 activates profile id, 0 commits it when it is the top.
    static void ProfileCallback(unsigned int id, int flag, void* set);

    static void ResetSums();
    // Stores name, microseconds and count of every used sum into the table
    // at stack index 1; pushes the number of keys written.
    static int GetSums(lua_State* L);

    // Sets the display library's profiling functions into the table on top
    // (_initProfiling, _allocateProfile, _beginProfile, _addProfileEntry,
    // _endProfile, getTimings, getSums), bound to set.
    static void RegisterLuaFunctions(lua_State* L, Profiling* set);

private:
    void Push(Profile* profile);

    PtrArray<Profile> fProfiles;
    Profile* fTop;
    int fUpdateIndex;
    int fRenderIndex;
};

} // namespace Kel

#endif
