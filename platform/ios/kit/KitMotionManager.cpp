/*
 * Serves accelerometer and gyroscope readings from the first matching SDL sensors or, where SDL
 * has none, from held scripted values. Sensors are opened once, on the first availability check.
 * The accelerometer pushes samples to its delegate from a repeating run-loop timer, which
 * Reschedule keeps in step with the delegate and with availability. The gyroscope is only read on
 * demand by ReadGyroData.
 */
#include "platform/ios/kit/KitMotionManager.h"

#include "RunLoop/KitClock.h"
#include "RunLoop/KitRunLoop.h"

#include <SDL.h>

namespace Kel {

namespace {

const double kDefaultInterval = 0.1;

} // anonymous namespace

KitMotionManager& KitMotionManager::Shared()
{
    static KitMotionManager shared;
    return shared;
}

KitMotionManager::KitMotionManager()
:   fSDLAsked(false),
    fSDLAccelerometer(nullptr),
    fSDLGyroscope(nullptr),
    fScriptedAccelerometer(false),
    fScriptedGyroscope(false),
    fAcceleration{ 0.0, 0.0, 0.0 },
    fRotationRate{ 0.0, 0.0, 0.0 },
    fDelegate(nullptr),
    fAccelerometerInterval(kDefaultInterval),
    fTimer(0),
    fGyroInterval(kDefaultInterval),
    fGyroActive(false)
{
}

void KitMotionManager::OpenSDLSensors()
{
    if (fSDLAsked)
    {
        return;
    }
    // Set before SDL is asked, so a failed sensor init is not retried.
    fSDLAsked = true;
    if (0 != SDL_InitSubSystem(SDL_INIT_SENSOR))
    {
        return;
    }
    for (int i = 0; i < SDL_NumSensors(); ++i)
    {
        const SDL_SensorType type = SDL_SensorGetDeviceType(i);
        // Only the first accelerometer and the first gyroscope listed are opened.
        if (SDL_SENSOR_ACCEL == type && !fSDLAccelerometer)
        {
            fSDLAccelerometer = SDL_SensorOpen(i);
        }
        else if (SDL_SENSOR_GYRO == type && !fSDLGyroscope)
        {
            fSDLGyroscope = SDL_SensorOpen(i);
        }
    }
}

bool KitMotionManager::IsAccelerometerAvailable()
{
    OpenSDLSensors();
    return fSDLAccelerometer || fScriptedAccelerometer;
}

bool KitMotionManager::IsGyroAvailable()
{
    OpenSDLSensors();
    return fSDLGyroscope || fScriptedGyroscope;
}

void KitMotionManager::DeclareScriptedAccelerometer()
{
    fScriptedAccelerometer = true;
    // Declaring a source can let a delegate that is already set start receiving samples, so the
    // timer is reconsidered.
    Reschedule();
}

void KitMotionManager::DeclareScriptedGyroscope()
{
    // The gyroscope has no timer, so nothing is rescheduled.
    fScriptedGyroscope = true;
}

void KitMotionManager::SetScriptedAcceleration(double x, double y, double z)
{
    DeclareScriptedAccelerometer();
    fAcceleration[0] = x;
    fAcceleration[1] = y;
    fAcceleration[2] = z;
}

void KitMotionManager::SetScriptedRotationRate(double x, double y, double z)
{
    fScriptedGyroscope = true;
    fRotationRate[0] = x;
    fRotationRate[1] = y;
    fRotationRate[2] = z;
}

void KitMotionManager::SetAccelerometerDelegate(KitAccelerometerDelegate* delegate)
{
    fDelegate = delegate;
    Reschedule();
}

void KitMotionManager::SetAccelerometerUpdateInterval(double seconds)
{
    // Non-positive or unchanged intervals are ignored; a running timer takes the new period at
    // once.
    if (seconds > 0.0 && seconds != fAccelerometerInterval)
    {
        fAccelerometerInterval = seconds;
        if (fTimer)
        {
            KitRunLoop::Main().SetRepeatingInterval(fTimer, seconds);
        }
    }
}

void KitMotionManager::Reschedule()
{
    KitRunLoop& loop = KitRunLoop::Main();
    const bool wanted = fDelegate && IsAccelerometerAvailable();
    // The timer is dropped when no longer wanted or when the run loop no longer has it scheduled,
    // then made again if wanted.
    if (fTimer && (!wanted || !loop.IsScheduled(fTimer)))
    {
        loop.Cancel(fTimer);
        fTimer = 0;
    }
    if (wanted && !fTimer)
    {
        fTimer = loop.AddRepeatingTimer(fAccelerometerInterval, [this]() { Sample(); });
    }
}

void KitMotionManager::Sample()
{
    if (!fDelegate)
    {
        return;
    }
    // The scripted value is the default; a successful SDL read replaces it.
    double a[3] = { fAcceleration[0], fAcceleration[1], fAcceleration[2] };
    if (fSDLAccelerometer)
    {
        SDL_SensorUpdate();
        float data[3] = { 0.f, 0.f, 0.f };
        if (0 == SDL_SensorGetData(fSDLAccelerometer, data, 3))
        {
            for (int i = 0; i < 3; ++i)
            {
                // SDL reports m/s²; dividing by standard gravity gives g, so 9.80665 reads as 1.0.
                a[i] = data[i] / SDL_STANDARD_GRAVITY;
            }
        }
    }
    fDelegate->DidAccelerate(a[0], a[1], a[2], KitClock::Now());
}

KitMotionManager::GyroData KitMotionManager::ReadGyroData()
{
    GyroData d;
    d.x = fRotationRate[0];
    d.y = fRotationRate[1];
    d.z = fRotationRate[2];
    if (fSDLGyroscope)
    {
        SDL_SensorUpdate();
        float data[3] = { 0.f, 0.f, 0.f };
        if (0 == SDL_SensorGetData(fSDLGyroscope, data, 3))
        {
            // SDL's gyroscope data is in rad/s and passes through unchanged.
            d.x = data[0];
            d.y = data[1];
            d.z = data[2];
        }
    }
    d.timestamp = KitClock::Now();
    return d;
}

void KitMotionManager::Reset()
{
    // SDL sensors stay open and are not asked for again; only the timer, delegate, scripted state
    // and rates are cleared.
    if (fTimer)
    {
        KitRunLoop::Main().Cancel(fTimer);
        fTimer = 0;
    }
    fDelegate = nullptr;
    fScriptedAccelerometer = false;
    fScriptedGyroscope = false;
    for (int i = 0; i < 3; ++i)
    {
        fAcceleration[i] = 0.0;
        fRotationRate[i] = 0.0;
    }
    fAccelerometerInterval = kDefaultInterval;
    fGyroInterval = kDefaultInterval;
    fGyroActive = false;
}

} // namespace Kel
