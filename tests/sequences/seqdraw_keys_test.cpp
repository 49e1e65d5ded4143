// The key lookup sequence drawing makes at a head: binary search over keys sorted by frame, spans
// of plain and stretched keys, the last key at the sequence's end; and the key lengths that pace
// a sprite's frames.
#include <gtest/gtest.h>

#include <vector>

#include "runner/core/gc/collector.h"
#include "runner/sequences/sequence.h"

namespace test_sequences_seqdraw_keys {

namespace {

struct Key {
    float frame, length;
    bool stretch = false;
};

class KeyLookup : public ::testing::Test {
  protected:
    void TearDown() override { GC_FreeAllObjects(); }

    IKeyframeStore* Store(const std::vector<Key>& keys) {
        CSequenceBaseTrack* track = SequenceTrack_New(GraphicTrack);
        std::vector<KKObjectBase*> keyframes;
        for (const Key& k : keys) {
            KKObjectBase* keyframe = SequenceKeyframe_New(GraphicTrack);
            keyframe->AddNumber("frame", k.frame, 0);
            keyframe->AddNumber("length", k.length, 0);
            keyframe->AddBool("stretch", k.stretch ? 1 : 0, 0);
            keyframes.push_back(keyframe);
        }
        track->store->SetKeyframes(keyframes);
        return track->store;
    }
};

}  // namespace

TEST_F(KeyLookup, TheKeyUnderTheHeadIsFoundOrNone) {
    const std::vector<Key> plain = {{0, 5}, {5, 5}, {12, 3}};
    const std::vector<Key> stretched = {{0, 1, true}, {10, 2}, {20, 1, true}};
    const std::vector<Key> many = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}};
    const struct {
        const char* what;
        const std::vector<Key>& keys;
        float length, head;
        int32_t want;
    } cases[] = {
        {"first key's start", plain, 15, 0, 0},
        {"just inside the first", plain, 15, 4.99f, 0},
        {"a key's end is the next key's start", plain, 15, 5, 1},
        {"a gap between keys", plain, 15, 10, -1},
        {"the last key", plain, 15, 14.5f, 2},
        {"the head at the length, where the last key ends", plain, 15, 15, 2},
        {"past the length", plain, 15, 16, -1},
        {"before the first key", plain, 15, -1, -1},
        {"the head at the length, the last key ending before it", plain, 20, 20, -1},
        {"the last key's end short of the length", plain, 20, 15, -1},
        {"a stretched key reaches the next key", stretched, 30, 9.5f, 0},
        {"a plain key after a stretched one", stretched, 30, 11, 1},
        {"after a plain key's end", stretched, 30, 13, -1},
        {"a stretched last key has no end", stretched, 30, 500, 2},
        {"deep in a long list", many, 9, 6.5f, 6},
        {"the first of a long list", many, 9, 0.5f, 0},
        {"the end of a long list", many, 9, 9, 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sequence_FindKey(Store(c.keys), c.head, c.length), c.want) << c.what;
    EXPECT_EQ(Sequence_FindKey(Store({}), 0, 10), -1);
    EXPECT_EQ(Sequence_FindKey(nullptr, 0, 10), -1);
}

TEST_F(KeyLookup, AKeysLengthIsItsOwnOrAStretchedKeysReachLessOne) {
    IKeyframeStore* store = Store({{0, 1, true}, {10, 2}, {20, 1, true}});
    EXPECT_EQ(store->GetKeyLength(0, 30), 9);
    EXPECT_EQ(store->GetKeyLength(1, 30), 2);
    EXPECT_EQ(store->GetKeyLength(2, 30), 9);
    EXPECT_EQ(store->GetKeyLength(3, 30), 0);
}

}  // namespace test_sequences_seqdraw_keys
