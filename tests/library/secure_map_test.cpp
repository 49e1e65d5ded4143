// Protected map files: the stored form reads back on the machine that wrote it and nowhere else.
#include <gtest/gtest.h>

#include <string>

#include "runner/library/hash/secure_map.h"
#include "runner/shell/platform/platform_query.h"
#include "tests/shell/files_fixture.h"

namespace test_library_secure_map {

namespace {

class SecureMap : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = Platform_Hooks();
        idPath_ = folder_.Sub("machine-id");
        UseMachine("0123456789abcdef0123456789abcdef");
    }
    void TearDown() override { Platform_SetHooks(saved_); }
    void UseMachine(const std::string& id) {
        WriteFileText(idPath_, id + "\n");
        PlatformHooks hooks = saved_;
        hooks.machineIdPath = idPath_.c_str();
        Platform_SetHooks(hooks);
    }
    TempFolder folder_;
    std::string idPath_;
    PlatformHooks saved_;
};

TEST_F(SecureMap, RoundTripsOnTheSameMachineOnly) {
    const std::string json = "{ \"score\": 12, \"name\": \"Ann\" }";
    const std::string stored = SecureDsMap_Encode(json);
    // Prefix, then Base64 of the text and its zero byte, no line break.
    EXPECT_EQ(stored.size(), kSecureMapPrefixLength + (json.size() + 1 + 2) / 3 * 4);
    EXPECT_EQ(stored.substr(0, kSecureMapPrefixLength).find_first_not_of("0123456789abcdef"),
              std::string::npos);
    std::string back;
    ASSERT_TRUE(SecureDsMap_Decode(stored.data(), stored.size(), &back));
    EXPECT_EQ(back, json);

    // Any change inside the prefix, short data, and another machine's data are all refused.
    for (size_t at : {size_t{0}, size_t{39}, size_t{79}}) {
        std::string tampered = stored;
        tampered[at] = tampered[at] == '0' ? '1' : '0';
        EXPECT_FALSE(SecureDsMap_Decode(tampered.data(), tampered.size(), &back)) << at;
    }
    EXPECT_FALSE(SecureDsMap_Decode(stored.data(), 79, &back));
    EXPECT_FALSE(SecureDsMap_Decode(nullptr, 0, &back));
    UseMachine("fedcba9876543210fedcba9876543210");
    EXPECT_FALSE(SecureDsMap_Decode(stored.data(), stored.size(), &back));
    EXPECT_NE(SecureDsMap_MakePrefix("a"), SecureDsMap_MakePrefix("b"));
    EXPECT_EQ(SecureDsMap_MakePrefix("a"), SecureDsMap_MakePrefix("a"));
}

}  // namespace

}  // namespace test_library_secure_map
