// The plug-in as the host loads it: it registers its class and exports it.
// This program does not link the module's code, so all of it comes from the
// library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "TextTapTestSupport.h"
#include "fundor/JPlugin.h"
#include "testing/TempFolder.h"

namespace {

const std::string pluginPath = PLUGIN_DIR "/JTextTapObj.so";

class TextTapPlugin : public testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(loadPlugin(pluginPath, error)) << error;
    }
};

TEST_F(TextTapPlugin, loadingRegistersTheClass) {
    std::unique_ptr<JObject> made = JObject::create("JTextTapObj");

    ASSERT_TRUE(made);
    EXPECT_STREQ(made->className(), "JTextTapObj");
}

TEST_F(TextTapPlugin, theLibraryExportsTheWholeClass) {
    void* library = dlopen(pluginPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(library) << dlerror();
    for (const char* symbol : {
             "_ZN11JTextTapObjC1Ev",                  // JTextTapObj()
             "_ZN11JTextTapObjC1ERKS_",               // JTextTapObj(const JTextTapObj&)
             "_ZN11JTextTapObjaSERKS_",               // operator=
             "_ZN11JTextTapObjD1Ev",                  // ~JTextTapObj()
             "_ZN11JTextTapObj6engineEiR8JLinkObj",   // engine
             "_ZN11JTextTapObj8readLineEP8_IO_FILE",  // readLine, private
             "_ZN11JTextTapObj11processLineEv",       // processLine, private
             "_ZN11JTextTapObj7tapFileEv",            // tapFile, private
             "_ZTV11JTextTapObj",                     // its virtual table
         }) {
        EXPECT_TRUE(dlsym(library, symbol)) << symbol;
    }
    dlclose(library);
}

TEST_F(TextTapPlugin, theLoadedModuleReadsAFile) {
    TempFolder folder;
    TapPatch tap;
    tap.setFileName(folder.write("notes.txt", "one\ntwo"));
    JRecorder recorder(tap.tap);

    tap.send(1, 1);

    EXPECT_EQ(recorder.broadcasts(), (Broadcasts{fileIsOpenSent(1), textSent("one\ntwo")}));
}

}  // namespace
