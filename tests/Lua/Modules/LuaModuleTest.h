// Test fixture for the built-in Lua libraries: a fresh LuaTestState per test.
#ifndef KEL_TESTS_LUA_MODULES_LUA_MODULE_TEST_H
#define KEL_TESTS_LUA_MODULES_LUA_MODULE_TEST_H

#include "tests/Support/LuaTestState.h"

#include <gtest/gtest.h>

class LuaModuleTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ("", lua.error) << "the Lua test environment failed to load"; }

    Kel::Test::LuaTestState lua;
};

// Runs Lua code in the test's state; a Lua error fails the test with its
// message and traceback.
#define ASSERT_LUA(code) ASSERT_TRUE(lua.Run(code)) << lua.error

#endif
