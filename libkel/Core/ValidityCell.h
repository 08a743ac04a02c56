// Kel::ValidityCell: a holder of a shared heap word that tells every holder
// whether the object it guards (a Lua state) is still alive, so that
// references, listeners and platform objects never call into a closed Lua
// state. The word is 256 times the number of holders plus a low byte: 0
// while the guarded object lives, 0xFF once it has been invalidated. The
// last holder frees the word, which may be long after invalidation.
//
// The same heap word serves as a plain use count for objects shared by a
// few owners (NewCell, RetainCount, ReleaseCount), counting by 1.
//
// The word is changed atomically, so holders may be copied and dropped on
// any thread (tasks queued from other threads carry them).
#ifndef KEL_CORE_VALIDITYCELL_H
#define KEL_CORE_VALIDITYCELL_H

#include <cstdint>

namespace Kel {

class ValidityCell
{
public:
    ValidityCell() : fCell(nullptr) {}

    // The first holder for a newly created guarded object.
    static ValidityCell Create();

    ValidityCell(const ValidityCell& other);
    ValidityCell(ValidityCell&& other) noexcept : fCell(other.fCell) { other.fCell = nullptr; }
    ValidityCell& operator=(const ValidityCell& other);
    ~ValidityCell();

    bool IsValid() const;

    // Called once, by the guarded object's owner when the object goes.
    void Invalidate();

    const std::int32_t* GetCell() const { return fCell; }

    // Plain use-count cells.
    static std::int32_t* NewCell(); // a heap word set to 0; null when refused
    static void RetainCount(std::int32_t* cell);
    static bool ReleaseCount(std::int32_t* cell); // true when this freed the cell

private:
    void Release();

    std::int32_t* fCell;
};

} // namespace Kel

#endif
