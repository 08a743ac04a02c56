// What the device tests share: the devices game of the test data launched
// off screen on the stepped clock, with an event script whose sensors exist
// from the start (as the player declares them before the game runs), and
// the kit's controllers and sensors back at rest between tests.
#ifndef KEL_TESTS_HOST_DEVICES_DEVICE_TEST_FIXTURE_H
#define KEL_TESTS_HOST_DEVICES_DEVICE_TEST_FIXTURE_H

#include "../HostFixture.h"

#include <string>

namespace KelTest {

class DeviceTest : public HostTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Launches the game; the script's times count from the launch.
    void LaunchWith(const std::string& script);
    // Runs Lua code in the game and answers its result as text.
    std::string Lua(const std::string& code);

    GameFolder fGame;
};

} // namespace KelTest

#endif
