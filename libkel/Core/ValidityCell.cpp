/*
 * Keeps one malloc'd word per guarded object: each holder adds 256, and invalidation sets the low
 * byte to 0xFF. Copying a holder adds 256, dropping one subtracts 256, and whichever release
 * starts below 512 frees the word.
 */
#include "Core/ValidityCell.h"

#include <cstdlib>

namespace Kel {

namespace {

const std::int32_t kHolder = 256;
const std::int32_t kInvalid = 0xFF;

} // namespace

std::int32_t* ValidityCell::NewCell()
{
    std::int32_t* cell = static_cast<std::int32_t*>(malloc(sizeof(std::int32_t)));
    if (cell)
    {
        *cell = 0;
    }
    return cell;
}

ValidityCell ValidityCell::Create()
{
    ValidityCell holder;
    holder.fCell = NewCell();
    // A refused allocation yields an empty holder, which IsValid reports as invalid; a plain add
    // is enough because nothing else can see the word yet.
    if (holder.fCell)
    {
        *holder.fCell += kHolder;
    }
    return holder;
}

ValidityCell::ValidityCell(const ValidityCell& other)
:   fCell(other.fCell)
{
    if (fCell)
    {
        __atomic_fetch_add(fCell, kHolder, __ATOMIC_RELAXED);
    }
}

ValidityCell& ValidityCell::operator=(const ValidityCell& other)
{
    if (this != &other)
    {
        // Adding to the new word before releasing the old one keeps a word alive when both holders
        // share it.
        if (other.fCell)
        {
            __atomic_fetch_add(other.fCell, kHolder, __ATOMIC_RELAXED);
        }
        Release();
        fCell = other.fCell;
    }
    return *this;
}

ValidityCell::~ValidityCell()
{
    Release();
}

void ValidityCell::Release()
{
    if (fCell)
    {
        // Below 512 beforehand means this was the last holder; invalidation
        // only touches the low byte, so the count stays exact after it.
        if (__atomic_fetch_sub(fCell, kHolder, __ATOMIC_ACQ_REL) < 2 * kHolder)
        {
            // For example, two holders after invalidation hold 767: one release sees 767 and
            // leaves 511, and the next sees 511 and frees the word.
            free(fCell);
        }
        fCell = nullptr;
    }
}

bool ValidityCell::IsValid() const
{
    return fCell && 0 == (__atomic_load_n(fCell, __ATOMIC_ACQUIRE) & kInvalid);
}

void ValidityCell::Invalidate()
{
    if (fCell)
    {
        __atomic_fetch_or(fCell, kInvalid, __ATOMIC_RELEASE);
    }
}

void ValidityCell::RetainCount(std::int32_t* cell)
{
    if (cell)
    {
        __atomic_fetch_add(cell, 1, __ATOMIC_RELAXED);
    }
}

bool ValidityCell::ReleaseCount(std::int32_t* cell)
{
    if (!cell)
    {
        return false;
    }
    if (1 == __atomic_fetch_sub(cell, 1, __ATOMIC_ACQ_REL))
    {
        free(cell);
        return true;
    }
    return false;
}

} // namespace Kel
