// Kel::KitGeocoder: addresses to coordinates and back through a geocoding
// service with the common JSON interface: BASE/search?q=...&format=jsonv2
// answers an array of places with "lat" and "lon"; BASE/reverse?lat=..&
// lon=..&format=jsonv2 answers one place with an "address" object (or an
// "error"). Requests go through the kit's HTTP client; the answers come on
// the main run loop. The service's URL is never logged.
#ifndef KEL_PLATFORM_IOS_KIT_KITGEOCODER_H
#define KEL_PLATFORM_IOS_KIT_KITGEOCODER_H

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace Kel {

class KitGeocoder
{
public:
    struct Place
    {
        bool failed = false;
        std::string error;
        int errorCode = 0;
        double latitude = 0.0;
        double longitude = 0.0;
        // Reverse lookups: street, streetDetail, city, cityDetail, region,
        // regionDetail, postalCode, country, countryCode (upper case).
        std::map<std::string, std::string> address;
    };
    typedef std::function<void(const Place&)> Completion;

    static const char kNotConfigured[];

    // base: the service's URL without the trailing path ("" for none: every
    // lookup fails with kNotConfigured).
    explicit KitGeocoder(const std::string& base);
    ~KitGeocoder();
    KitGeocoder(const KitGeocoder&) = delete;
    KitGeocoder& operator=(const KitGeocoder&) = delete;

    bool IsConfigured() const { return !fBase.empty(); }

    // The completion runs on a later turn of the main run loop, never
    // before the call returns, and not after the geocoder is gone.
    void Search(const std::string& address, Completion completion);
    void Reverse(double latitude, double longitude, Completion completion);

    // Looks the address up and waits for that answer alone (the run loop
    // does not turn meanwhile), at most timeout seconds.
    Place SearchAndWait(const std::string& address, double timeout);

    // What a body of each kind says (exposed for the reading of odd answers).
    static Place ReadSearch(long status, const std::string& body);
    static Place ReadReverse(long status, const std::string& body);

private:
    std::string SearchUrl(const std::string& address) const;
    void Start(const std::string& url, bool reverse, Completion completion);

    std::string fBase;
    std::set<uint64_t> fActive;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITGEOCODER_H
