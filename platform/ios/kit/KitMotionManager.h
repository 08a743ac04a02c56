// Kel::KitMotionManager: the device's accelerometer and gyroscope, the
// counterpart of the motion manager and the shared accelerometer.
//
// SDL's sensor API is asked first (SDL_INIT_SENSOR): an accelerometer or
// gyroscope it lists is read from it. Where it lists none (Linux lists
// none), a scripted source stands in: replayed input sets a held value
// ("accelerometer X Y Z" in g, "gyroscope X Y Z" in rad/s) that is read at
// the set rate. A sensor exists only when SDL has it or a script named it.
//
// The accelerometer delivers samples to its delegate every update
// interval while it has one (time stamps from the host clock, in
// seconds). The gyroscope is polled: GyroData answers the latest reading,
// stamped with the time of the read.
//
// Main thread only.
#ifndef KEL_PLATFORM_IOS_KIT_KITMOTIONMANAGER_H
#define KEL_PLATFORM_IOS_KIT_KITMOTIONMANAGER_H

#include <cstdint>

struct _SDL_Sensor;

namespace Kel {

class KitAccelerometerDelegate
{
public:
    // One sample in g; timestamp in seconds of the host clock.
    virtual void DidAccelerate(double x, double y, double z, double timestamp) = 0;

protected:
    ~KitAccelerometerDelegate() = default;
};

class KitMotionManager
{
public:
    struct GyroData
    {
        double x = 0.0, y = 0.0, z = 0.0; // rad/s
        double timestamp = 0.0;
    };

    static KitMotionManager& Shared();

    bool IsAccelerometerAvailable();
    bool IsGyroAvailable();

    // Scripted sources: naming one makes it exist.
    void DeclareScriptedAccelerometer();
    void DeclareScriptedGyroscope();
    void SetScriptedAcceleration(double x, double y, double z);
    void SetScriptedRotationRate(double x, double y, double z);

    // Samples go to the delegate every interval while it is set.
    void SetAccelerometerDelegate(KitAccelerometerDelegate* delegate);
    KitAccelerometerDelegate* GetAccelerometerDelegate() const { return fDelegate; }
    void SetAccelerometerUpdateInterval(double seconds);
    double GetAccelerometerUpdateInterval() const { return fAccelerometerInterval; }

    void SetGyroUpdateInterval(double seconds) { fGyroInterval = seconds > 0.0 ? seconds : fGyroInterval; }
    double GetGyroUpdateInterval() const { return fGyroInterval; }
    void StartGyroUpdates() { fGyroActive = true; }
    void StopGyroUpdates() { fGyroActive = false; }
    bool IsGyroActive() const { return fGyroActive; }
    GyroData ReadGyroData();

    // Forgets scripted sources, delegate and rates (between tests).
    void Reset();

private:
    KitMotionManager();
    void OpenSDLSensors();
    void Reschedule();
    void Sample();

    bool fSDLAsked;
    _SDL_Sensor* fSDLAccelerometer;
    _SDL_Sensor* fSDLGyroscope;
    bool fScriptedAccelerometer;
    bool fScriptedGyroscope;
    double fAcceleration[3];
    double fRotationRate[3];
    KitAccelerometerDelegate* fDelegate;
    double fAccelerometerInterval;
    uint64_t fTimer;
    double fGyroInterval;
    bool fGyroActive;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITMOTIONMANAGER_H
