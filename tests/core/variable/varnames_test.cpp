#include "runner/core/variable/varnames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runner/core/value/collected.h"
#include "runner/core/variable/string_index_map.h"
#include "runner/core/variable/variable.h"

namespace test_core_varnames {

namespace {

TEST(StringIndexMap, GrowsPastThresholdReplacesEqualKeysAndFindsEveryEntry) {
    StringIndexMap map;
    EXPECT_EQ(map.Capacity(), 8);
    EXPECT_EQ(map.GrowThreshold(), 4);
    static const char* keys[] = {"a", "b", "c", "d", "e", "f"};
    for (int i = 0; i < 5; ++i) map.Insert(keys[i], i);
    EXPECT_EQ(map.Capacity(), 8);
    map.Insert(keys[5], 5);  // the sixth entry grows the map first
    EXPECT_EQ(map.Capacity(), 16);
    EXPECT_EQ(map.Count(), 6);

    static std::vector<std::string> released;
    released.clear();
    map.SetRelease([](const char* key, int32_t value) {
        released.push_back(std::string(key) + "=" + std::to_string(value));
    });
    char again[] = "c";
    map.Insert(again, 30);
    EXPECT_EQ(map.Count(), 6);
    ASSERT_NE(map.Find("c"), nullptr);
    EXPECT_EQ(*map.Find("c"), 30);
    EXPECT_EQ(released, std::vector<std::string>{"c=2"});

    std::vector<std::string> many;
    for (int i = 0; i < 1000; ++i) many.push_back("name_" + std::to_string(i));
    for (int i = 0; i < 1000; ++i) map.Insert(many[i].c_str(), 1000 + i);
    for (int i = 0; i < 1000; ++i) {
        const int32_t* v = map.Find(many[i].c_str());
        ASSERT_NE(v, nullptr) << i;
        EXPECT_EQ(*v, 1000 + i);
    }
    EXPECT_EQ(map.Find("missing"), nullptr);
    EXPECT_EQ(StringIndexMap::Hash("hello"), 0x248bfa47);
}

TEST(StringIndexMap, KeysWithOneHashStayDistinct) {
    // These two names share their 31-bit hash.
    ASSERT_EQ(StringIndexMap::Hash("v26295"), StringIndexMap::Hash("v101645"));
    StringIndexMap map;
    map.Insert("v26295", 1);
    EXPECT_EQ(map.Find("v101645"), nullptr);
    map.Insert("v101645", 2);
    EXPECT_EQ(*map.Find("v26295"), 1);
    EXPECT_EQ(*map.Find("v101645"), 2);
}

TEST(StringIndexMap, TheEmptyNameIsAnOrdinaryKey) {
    // Its raw hash is 0, the empty-slot mark; other keys keep their hash and so their order.
    EXPECT_EQ(MurmurHash3_x86_32("", 0, 0), 0u);
    EXPECT_NE(StringIndexMap::Hash(""), 0);
    EXPECT_EQ(StringIndexMap::Hash("hello"), 0x248bfa47);

    static std::vector<std::string> released;
    released.clear();
    StringIndexMap map;
    map.SetRelease([](const char* key, int32_t value) {
        released.push_back(std::string(key) + "=" + std::to_string(value));
    });
    map.Insert("", 1);
    map.Insert("a", 2);
    ASSERT_NE(map.Find(""), nullptr);
    EXPECT_EQ(*map.Find(""), 1);
    map.Insert("", 3);  // replacing it hands the old key back instead of leaking it
    EXPECT_EQ(map.Count(), 2);
    EXPECT_EQ(*map.Find(""), 3);
    EXPECT_EQ(released, std::vector<std::string>{"=1"});
    std::vector<std::string> more;
    for (int i = 0; i < 40; ++i) more.push_back("k" + std::to_string(i));
    for (int i = 0; i < 40; ++i) map.Insert(more[i].c_str(), i);  // survives growth
    EXPECT_GT(map.Capacity(), 8);
    EXPECT_EQ(*map.Find(""), 3);
}

bool NoGetter(CInstance*, int32_t, RValue*) {
    return true;
}

// Fresh name tables and the catalogue's built-in table ("x", "y" the first two per instance,
// "score" global).
class VariableNames : public ::testing::Test {
  protected:
    void SetUp() override {
        BuiltinVar_InitTable();
        score_ = BuiltinVar_FindIndex("score");
        Variable_FreeNameTables();
        Variable_InitNameTables(4, 4);
        Variable_SetNewFormat(true);
    }
    void TearDown() override {
        Variable_FreeNameTables();
        BuiltinVar_FreeTable();
        Variable_SetNewFormat(false);
    }
    int32_t score_ = -1;
};

TEST_F(VariableNames, LookupsAddNewNamesOnceAndNameEveryId) {
    const int32_t before = Variable_InstanceNameCount();
    const int32_t id = Variable_FindIdByName("speed_bonus");
    EXPECT_EQ(id, 100000 + before);
    EXPECT_EQ(Variable_FindIdByName("speed_bonus"), id);
    EXPECT_GE(score_, BuiltinVar_InstanceCount());
    EXPECT_EQ(Variable_FindIdByName("score"), score_);
    EXPECT_EQ(Variable_FindInstanceVarId("speed_bonus"), id);
    EXPECT_EQ(Variable_FindInstanceVarId_2(nullptr, "never_seen"), -1);
    EXPECT_STREQ(Variable_GetName(id), "speed_bonus");
    EXPECT_STREQ(Variable_GetName(1), "y");
    EXPECT_STREQ(Variable_GetName(100000 + 500), "<unknown variable>");
    EXPECT_STREQ(Variable_GetName(-7), "<unknown built-in variable>");

    EXPECT_EQ(Variable_FindIdByNameAndKind("x", 3), 0);
    EXPECT_EQ(Variable_FindIdByNameAndKind("speed_bonus", 3), -1);
    for (int kind : {0, 1, 2, 4}) EXPECT_EQ(Variable_FindIdByNameAndKind("speed_bonus", kind), id);

    // Names beyond the capacity given at init still get their own ids.
    for (int i = 0; i < 20; ++i) {
        std::string name = "extra_" + std::to_string(i);
        EXPECT_STREQ(Variable_GetName(Variable_FindOrAddInstanceVar(name.c_str())), name.c_str());
    }
}

TEST_F(VariableNames, NamesAddedDuringPlayAreNamedInEitherFormat) {
    for (bool newFormat : {false, true}) {
        Variable_SetNewFormat(newFormat);
        const std::string name = std::string("member_") + (newFormat ? "new" : "old");
        const int32_t id = Variable_FindIdByName(name.c_str());
        EXPECT_STREQ(Variable_GetName(id), name.c_str()) << newFormat;
        // The global scope answers the same id for the same name.
        EXPECT_EQ(Variable_FindOrAddGlobal(name.c_str()), id) << newFormat;
    }
    // A later global lands past every named variable instead of sharing an id.
    const int32_t fresh = Variable_FindOrAddGlobal("only_global");
    EXPECT_EQ(fresh, 100000 + Variable_InstanceNameCount());
    EXPECT_STREQ(Variable_GetName(100000 + Variable_InstanceNameCount() - 1), "member_new");
}

TEST_F(VariableNames, BuiltinNamesAreMatchedByTextNotByHashAlone) {
    const int32_t next = BuiltinVar_Count();
    BuiltinVar_Register("v26295", NoGetter, nullptr);
    EXPECT_EQ(BuiltinVar_FindIndex("v26295"), next);
    EXPECT_EQ(BuiltinVar_FindIndex("v101645"), -1);
    EXPECT_GE(Variable_FindIdByName("v101645"), 100000);
}

TEST_F(VariableNames, CompiledBindingGivesOneIdPerNameInEveryScope) {
    KKObjectBase* savedGlobal = g_GlobalObject;
    g_GlobalObject = nullptr;
    CompiledNameEntry hp{"hp", -1}, x{"x", -1}, hpAgain{"hp", -1}, shield{"shield", -1}, score{"score", -1};
    CompiledNameEntry* list[] = {&hp, &x, &hpAgain, &shield, &score, nullptr};
    Variable_BindCompiledNames({3, 4}, list);
    EXPECT_EQ(hp.id, 100000);
    EXPECT_EQ(x.id, 0);
    EXPECT_EQ(hpAgain.id, hp.id);  // a repeated name answers its id, not its list position
    EXPECT_EQ(shield.id, 100001);
    EXPECT_EQ(score.id, score_);
    EXPECT_EQ(Variable_GlobalSlotCount(), 3);
    ASSERT_NE(g_GlobalObject, nullptr);

    Variable_BindCompiledGlobals({3, 4}, list);
    EXPECT_EQ(score.id, score_);
    EXPECT_EQ(Variable_FindOrAddGlobal("shield"), 100001);
    EXPECT_EQ(Variable_FindInstanceVarId("shield"), 100001);
    EXPECT_EQ(Variable_FindOrAddGlobal("brand_new"), 100004);
    Variable_SetNewFormat(false);
    EXPECT_STREQ(Variable_GetName(100004), "brand_new");
    EXPECT_STREQ(Variable_GetName(100001), "shield");

    delete g_GlobalObject;
    g_GlobalObject = savedGlobal;
    Variable_SetGlobalSlotCount(0);
}

}  // namespace

}  // namespace test_core_varnames
