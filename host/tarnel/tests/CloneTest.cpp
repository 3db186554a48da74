/*
 * Checks that JArray stores polymorphic copies made through clone(), so each element keeps its
 * dynamic class and has its own address. A class that inherits clone() without overriding it must
 * be refused with an exception, leaving the array unchanged.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <typeinfo>

#include "fundor/JArray.h"
#include "fundor/JException.h"
#include "fundor/JPersistence.h"
#include "tarnel/JFRect.h"
#include "tarnel/JModuleObj.h"
#include "tarnel/JProperty.h"

namespace {

// A module class whose author forgot clone(): a copy would be a bare JFRect.
class ForgetfulModule : public JAddObj {};

}  // namespace

TEST(CloneTest, aJArrayKeepsACopyOfItsOwnClassOfEveryHostValue) {
    const std::unique_ptr<JObject> values[] = {
        std::make_unique<JFPoint>(1, 2),
        std::make_unique<JFRect>(1, 2, 3, 4),
        std::make_unique<JInteger>(7),
        std::make_unique<JReal>(2.5),
        std::make_unique<JString>("text"),
        std::make_unique<JException>(JString("failed")),
        std::make_unique<JSocketException>(JString("listen")),
        std::make_unique<JIntegerProperty>("x", 1, 0, 9),
    };
    JArray array;
    for (const auto& value : values) array.append(*value);
    ASSERT_EQ(array.size(), 8);
    for (int n = 0; n < array.size(); ++n) {
        // Comparing typeid catches slicing: a JFRect copied as its base would still append but
        // report another class.
        EXPECT_EQ(typeid(array[n]), typeid(*values[n])) << typeid(*values[n]).name();
        EXPECT_NE(&array[n], values[n].get());
    }
    EXPECT_TRUE(dynamic_cast<JFRect&>(array[1]) == JFRect(1, 2, 3, 4));
    EXPECT_EQ(dynamic_cast<JException&>(array[5]).getMessage(), "failed");
}

TEST(CloneTest, anObjectWhoseClassGivesNoCloneOfItsOwnIsRefusedWithAnException) {
    JArray array;
    ForgetfulModule module;
    JObject bare;
    // The cast gives both list elements the type JObject*, which the initializer list needs for
    // deduction.
    for (JObject* object : {static_cast<JObject*>(&module), &bare}) {
        try {
            array.append(*object);
            ADD_FAILURE() << "appended " << typeid(*object).name();
        } catch (JException* e) {
            EXPECT_NE(e->getMessage().str().find("no clone()"), std::string::npos) << e->getMessage().str();
            // The exception is thrown as a pointer, so the handler that catches it must delete it.
            delete e;
        }
    }
    EXPECT_EQ(array.size(), 0);
    // Registration refuses such a class too, with a null name.
    EXPECT_EQ(module.Register(), nullptr);
}
