/*
 * Loads a real shared library and reads the event log it exports, to check the order in which its
 * prototype is built, registered, cloned and destroyed. Creating a module by name must then add
 * one clone, and a failed load must name the path.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "fundor/JPlugin.h"
#include "tarnel/JModuleObj.h"

TEST(PluginLoadingTest, aLoadedPluginRegistersItsClassAndTheHostMakesModulesByClone) {
    std::string error;
    ASSERT_TRUE(loadPlugin(TEST_PLUGIN, error)) << error;
    auto events = reinterpret_cast<const char* (*)()>(dlsym(RTLD_DEFAULT, "testPluginEvents"));
    if (!events) {
        // Symbols of a locally loaded library are not in the default scope; RTLD_NOLOAD gets a
        // handle to the copy already loaded, without loading another.
        void* library = dlopen(TEST_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
        events = reinterpret_cast<const char* (*)()>(dlsym(library, "testPluginEvents"));
    }
    ASSERT_NE(events, nullptr);
    // The registry keeps a clone; the prototype goes as soon as Register() returns.
    EXPECT_STREQ(events(), "construct register clone registered destroy ");
    ASSERT_TRUE(JObject::isRegistered("CountedModule"));

    std::unique_ptr<JObject> module = JObject::create("CountedModule");
    ASSERT_NE(module, nullptr);
    EXPECT_STREQ(module->className(), "CountedModule");
    EXPECT_NE(dynamic_cast<JModuleObj*>(module.get()), nullptr);
    EXPECT_STREQ(events(), "construct register clone registered destroy clone ");
}

TEST(PluginLoadingTest, aLibraryThatCannotBeLoadedGivesTheReason) {
    std::string error;
    EXPECT_FALSE(loadPlugin("/nonexistent/plugin.so", error));
    EXPECT_NE(error.find("/nonexistent/plugin.so"), std::string::npos);
    EXPECT_EQ(JObject::create("NoSuchClass"), nullptr);
}
