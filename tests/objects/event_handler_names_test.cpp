#include <gtest/gtest.h>

#include <cstring>

#include "runner/objects/event/handler_names.h"

namespace test_objects_event_handler_names {

namespace {

int32_t Lookup(const char* name) {
    static const char* const kNames[] = {"Cherry", "Mouse", "DC_5", "obj_Collision_x", "x"};
    for (int32_t i = 0; i < 5; ++i)
        if (std::strcmp(kNames[i], name) == 0) return i;
    return -1;
}

TEST(EventHandlerNames, NamesMapToEvents) {
    struct Case {
        const char* name;
        const char* object;
        int32_t type, subtype;
    };
    const Case cases[] = {
        {"zvl_Object_Cherry_Create_0", "Cherry", 0, 0},
        {"zvl_Object_Cherry_Collision_Mouse", "Cherry", 4, 1},
        {"zvl_Object_DC_5_Other_4", "DC_5", 7, 4},
        {"zvl_Object__CameraManager_Draw_64", "_CameraManager", 8, 64},
        {"zvl_Object_Cherry_PreCreate_0", "Cherry", 14, 0},
        {"zvl_Object_Cherry_KeyPress_32", "Cherry", 9, 32},
        {"zvl_Object_Cherry_CleanUp_0", "Cherry", 12, 0},
        {"zvl_Object_Mouse_Collision_DC_5", "Mouse", 4, 2},
        // Both splits name an other object; the one whose own object exists wins.
        {"zvl_Object_obj_Collision_x_Collision_x", "obj_Collision_x", 4, 4},
    };
    for (const Case& c : cases) {
        HandlerName h;
        ASSERT_TRUE(Event_ParseHandlerName(c.name, &h, Lookup)) << c.name;
        EXPECT_EQ(h.object, c.object) << c.name;
        EXPECT_EQ(h.type, c.type) << c.name;
        EXPECT_EQ(h.subtype, c.subtype) << c.name;
        const char* other = h.type == 4 ? h.other.c_str() : nullptr;
        EXPECT_EQ(Event_MakeHandlerName(h.object.c_str(), h.type, h.subtype, other), c.name);
    }
}

TEST(EventHandlerNames, OtherNamesAreRefused) {
    HandlerName h;
    for (const char* name :
         {"zvl_Script_Cherry", "zvl_Object_Cherry_Bounce_0", "zvl_Object_Cherry_Collision_Pear",
          "zvl_Object_Cherry_Step_x", "zvl_Object_Step_0"})
        EXPECT_FALSE(Event_ParseHandlerName(name, &h, Lookup)) << name;
}

}  // namespace

}  // namespace test_objects_event_handler_names
