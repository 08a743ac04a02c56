// Kel::AppleDataStream: data of the platform read in chunks (a
// Kel::PlatformData), with a read position that seeks within the data.
#ifndef KEL_PLATFORM_IOS_APPLEDATASTREAM_H
#define KEL_PLATFORM_IOS_APPLEDATASTREAM_H

#include "Platform/PlatformData.h"

#include <cstdint>
#include <string>

namespace Kel {

class AppleDataStream : public PlatformData
{
public:
    explicit AppleDataStream(std::string data);

    const void* Read(unsigned maxBytes, size_t& length) override;
    // Origin 0: from the start, 1: from the position, 2: to the end (the
    // offset unused); others change nothing. The position stays within
    // 0..Length.
    void Seek(int origin, int32_t offset);
    size_t Length() const { return fData.size(); }
    size_t Position() const { return fPosition; }

private:
    std::string fData;
    int64_t fPosition;
};

} // namespace Kel

#endif
