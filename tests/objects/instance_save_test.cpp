#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runner/core/memory/memory.h"
#include "runner/core/value/convert.h"
#include "runner/objects/instance/instance.h"
#include "tests/objects/instance_fixture.h"
#include "tests/objects/memory_buffer.h"

namespace test_objects_instance_save {

namespace {

using InstanceSaveTest = InstanceWorldTest;

TEST_F(InstanceSaveTest, RecordRoundTrips) {
    CInstance* src = Make(1, 12, 34);
    src->SetHSpeed(3);
    src->SetAlarm(5, 77);
    src->SetPathSpeed(2.5f);
    src->SetTimelineIndex(3);
    src->instFlags |= InstanceFlags::Persistent | InstanceFlags::TimelineRunning;
    ConstructValueReal(src->FindOrAddOwnMember(100003), 6.5);
    MemoryBuffer buf;
    src->Serialise(&buf);

    CInstance* dst = Make(2);
    dst->instFlags |= InstanceFlags::OnLayer;
    ASSERT_TRUE(dst->Deserialise(&buf, true));
    EXPECT_EQ(dst->id, src->id);
    EXPECT_EQ(dst->object, objects[1]);
    EXPECT_FLOAT_EQ(dst->x, 12);
    EXPECT_FLOAT_EQ(dst->hspeed, 3);
    EXPECT_EQ(dst->GetAlarm(5), 77);
    EXPECT_FLOAT_EQ(dst->GetPathSpeed(), 2.5f);
    EXPECT_EQ(dst->GetTimelineIndex(), 3);
    EXPECT_TRUE(dst->HasFlag(InstanceFlags::Persistent));
    EXPECT_TRUE(dst->HasFlag(InstanceFlags::TimelineRunning));
    EXPECT_TRUE(dst->HasFlag(InstanceFlags::OnLayer));  // keeps its own layer state
    EXPECT_DOUBLE_EQ(dst->FindMapMember(100003)->real, 6.5);
    EXPECT_EQ(buf.at, buf.bytes.size());
}

TEST_F(InstanceSaveTest, ShortOrDamagedRecordIsRefused) {
    CInstance* src = Make(1, 12, 34);
    MemoryBuffer full;
    src->Serialise(&full);
    CInstance* dst = Make(2, 1, 1);
    // Every truncation before the members leaves the instance untouched.
    for (size_t cut : {size_t{0}, size_t{3}, size_t{40}, full.bytes.size() - 5}) {
        MemoryBuffer b;
        b.bytes.assign(full.bytes.begin(), full.bytes.begin() + static_cast<long>(cut));
        EXPECT_FALSE(dst->Deserialise(&b, true)) << cut;
        EXPECT_FLOAT_EQ(dst->x, 1) << cut;
        EXPECT_EQ(dst->object, objects[2]) << cut;
    }
    // A member count far beyond the data stops at the end of the data and changes nothing.
    MemoryBuffer lying = full;
    int32_t huge = 0x7FFFFFFF;
    std::memcpy(lying.bytes.data() + lying.bytes.size() - 4, &huge, 4);
    EXPECT_FALSE(dst->Deserialise(&lying, true));
    EXPECT_FLOAT_EQ(dst->x, 1);
    EXPECT_EQ(dst->object, objects[2]);
    // A has-path word other than 0 or 1 is damage, not a path.
    MemoryBuffer badPath = full;
    int32_t two = 2;
    std::memcpy(badPath.bytes.data() + 43 * 4, &two, 4);
    CInstance* other = Make(2, 1, 1);
    EXPECT_FALSE(other->Deserialise(&badPath, true));
    EXPECT_EQ(other->pathState, nullptr);
}

TEST_F(InstanceSaveTest, MembersCutOffOrDamagedLeaveTheInstanceAsItWas) {
    CInstance* src = Make(1, 12, 34);
    ConstructValueReal(src->FindOrAddOwnMember(100003), 6.5);
    RValue_InitString(src->FindOrAddOwnMember(100004), "saved text");
    MemoryBuffer full;
    src->Serialise(&full);
    // The members come last: a real (slot 4, kind 4, value 8 bytes) and a text (slot 4, kind 4, the
    // text with its terminator). Every cut inside them is refused.
    const size_t membersAt = full.bytes.size() - (16 + 8 + std::strlen("saved text") + 1);
    const size_t cuts[] = {membersAt + 2,  membersAt + 6,  membersAt + 16,
                           membersAt + 18, membersAt + 24, full.bytes.size() - 1};
    for (size_t cut : cuts) {
        CInstance* dst = Make(2, 1, 1);
        ConstructValueReal(dst->FindOrAddOwnMember(100003), -1);
        MemoryBuffer b;
        b.bytes.assign(full.bytes.begin(), full.bytes.begin() + static_cast<long>(cut));
        EXPECT_FALSE(dst->Deserialise(&b, true)) << cut;
        EXPECT_FLOAT_EQ(dst->x, 1) << cut;
        EXPECT_EQ(dst->object, objects[2]) << cut;
        EXPECT_DOUBLE_EQ(dst->FindMapMember(100003)->real, -1) << cut;
        EXPECT_EQ(dst->FindMapMember(100004), nullptr) << cut;
    }
}

TEST_F(InstanceSaveTest, ALoadedInstanceIsFoundByTheIdOfItsRecord) {
    CInstance* src = Make(1, 12, 34);
    MemoryBuffer buf;
    src->Serialise(&buf);
    const int32_t savedId = 5000;
    std::memcpy(buf.bytes.data(), &savedId, 4);
    CInstance* dst = Make(2);
    const int32_t oldId = dst->id;
    ASSERT_TRUE(dst->Deserialise(&buf, true));
    EXPECT_EQ(dst->id, savedId);
    EXPECT_EQ(Instance_Find(savedId), dst);
    EXPECT_EQ(Instance_Find(oldId), nullptr);
}

}  // namespace

}  // namespace test_objects_instance_save
