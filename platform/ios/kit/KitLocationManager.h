// Kel::KitLocationManager: position and compass, the counterpart of the
// location manager and its delegate.
//
// No positioning service is used here (the system's needs the system bus
// and an agent); a scripted source stands in: replayed input reports
// positions ("location LAT LON ..."), failures ("location error CODE") and
// headings ("heading TRUE MAGNETIC"). They reach the delegate only while
// updates of their kind are on. A source exists only once a script named
// it. What reaches the delegate stands for the user's answer to the
// location prompt: a position means location use is authorised, a denial
// (code 1) that it is denied.
//
// Main thread only.
#ifndef KEL_PLATFORM_IOS_KIT_KITLOCATIONMANAGER_H
#define KEL_PLATFORM_IOS_KIT_KITLOCATIONMANAGER_H

#include <string>

namespace Kel {

struct KitLocation
{
    double latitude = 0.0;
    double longitude = 0.0;
    double altitude = 0.0;
    double horizontalAccuracy = 0.0;
    double speed = -1.0;
    double course = -1.0;
    double timestamp = 0.0; // seconds since 1970
};

class KitLocationDelegate
{
public:
    virtual void DidUpdateLocation(const KitLocation& location) = 0;
    // Code 0: no position yet; 1: access denied.
    virtual void DidFail(int code, const char* message) = 0;
    virtual void DidUpdateHeading(double trueHeading, double magneticHeading) = 0;

protected:
    ~KitLocationDelegate() = default;
};

class KitLocationManager
{
public:
    // The location manager's authorisation statuses used here.
    enum Authorization
    {
        kNotDetermined = 0,
        kDenied = 2,
        kAuthorized = 3,
    };

    static KitLocationManager& Shared();

    Authorization GetAuthorization() const { return fAuthorization; }

    bool HasLocationSource() const { return fLocationSource; }
    bool HasHeadingSource() const { return fHeadingSource; }
    void DeclareScriptedLocation() { fLocationSource = true; }
    void DeclareScriptedHeading() { fHeadingSource = true; }

    void SetDelegate(KitLocationDelegate* delegate) { fDelegate = delegate; }
    KitLocationDelegate* GetDelegate() const { return fDelegate; }
    void SetDesiredAccuracy(double meters) { fDesiredAccuracy = meters; }
    double GetDesiredAccuracy() const { return fDesiredAccuracy; }
    void SetDistanceFilter(double meters) { fDistanceFilter = meters; }
    double GetDistanceFilter() const { return fDistanceFilter; }

    void StartUpdatingLocation() { fUpdatingLocation = true; }
    void StopUpdatingLocation() { fUpdatingLocation = false; }
    bool IsUpdatingLocation() const { return fUpdatingLocation; }
    void StartUpdatingHeading() { fUpdatingHeading = true; }
    void StopUpdatingHeading() { fUpdatingHeading = false; }
    bool IsUpdatingHeading() const { return fUpdatingHeading; }

    // What the scripted source reports.
    void ReportLocation(const KitLocation& location);
    void ReportError(int code, const std::string& message);
    void ReportHeading(double trueHeading, double magneticHeading);

    void Reset();

private:
    KitLocationManager();

    bool fLocationSource;
    bool fHeadingSource;
    KitLocationDelegate* fDelegate;
    double fDesiredAccuracy;
    double fDistanceFilter;
    bool fUpdatingLocation;
    bool fUpdatingHeading;
    Authorization fAuthorization;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITLOCATIONMANAGER_H
