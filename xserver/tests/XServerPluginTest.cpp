// The plug-in as the host loads it. This program does not link the module's
// code, so the class it finds can only come from the library.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fundor/JPlugin.h"
#include "tarnel/JModuleObj.h"

TEST(XServerPlugin, loadingThePluginRegistersXServer) {
    ASSERT_FALSE(JObject::isRegistered("XServer"));
    std::string error;
    ASSERT_TRUE(loadPlugin(PLUGIN_DIR "/xserver.so", error)) << error;
    ASSERT_TRUE(JObject::isRegistered("XServer"));

    std::unique_ptr<JObject> made = JObject::create("XServer");
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->className(), "XServer");
    auto* module = dynamic_cast<JModuleObj*>(made.get());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->inputCount, 32);
    EXPECT_EQ(module->outputCount, 31);
    EXPECT_EQ(module->inputTag(0), "readInput");
    EXPECT_EQ(module->outputTag(300), "requestTrigger");
}
