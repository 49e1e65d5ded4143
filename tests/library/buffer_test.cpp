// The binary buffer table: slots, hostile sizes, and raw writes that grow or refuse by buffer type.
#include <gtest/gtest.h>

#include <cstring>

#include "runner/core/memory/memory.h"
#include "runner/library/buffer/buffer.h"

namespace {

class BufferTable : public ::testing::Test {
  protected:
    void TearDown() override { BufferManager_FreeAll(); }
};

TEST_F(BufferTable, SlotsAreReusedAndUnknownIndicesFindNothing) {
    int32_t a = BufferManager_CreateBuffer(8, kBufferFixed, 1);
    int32_t b = BufferManager_CreateBuffer(0, kBufferGrow, 4);
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 1);
    EXPECT_EQ(BufferManager_GetBuffer(b)->alignment, 4);
    BufferManager_FreeBuffer(a);
    EXPECT_EQ(BufferManager_GetBuffer(a), nullptr);
    EXPECT_EQ(BufferManager_CreateBuffer(4, kBufferWrap, 0), a);
    EXPECT_EQ(BufferManager_GetBuffer(a)->alignment, 1);
    for (int32_t index : {-1, 2, 1 << 30}) EXPECT_EQ(BufferManager_GetBuffer(index), nullptr) << index;
    BufferManager_FreeBuffer(-5);  // nothing to free: quiet
    const uint8_t* data = nullptr;
    uint64_t size = 0, used = 9;
    int32_t type = -1;
    ASSERT_TRUE(BufferManager_GetBytes(a, &data, &size, &used, &type));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(type, kBufferWrap);
    EXPECT_FALSE(BufferManager_GetBytes(7, &data, &size, &used, &type));
    BufferManager_FreeAll();
    EXPECT_EQ(BufferManager_Count(), 0);
}

TEST_F(BufferTable, HostileSizesAndTypesAreRefusedBeforeAllocating) {
    for (int64_t size : {int64_t{-1}, static_cast<int64_t>(kBufferMaxBytes) + 1, INT64_MAX})
        EXPECT_EQ(BufferManager_CreateBuffer(size, kBufferFixed, 1), -1) << size;
    for (int32_t type : {-1, 4}) EXPECT_EQ(BufferManager_CreateBuffer(4, type, 1), -1) << type;
    EXPECT_EQ(BufferManager_Count(), 0);
}

TEST_F(BufferTable, RawWritesGrowOnlyGrowBuffers) {
    const uint8_t bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    CBuffer* grow = BufferManager_GetBuffer(BufferManager_CreateBuffer(4, kBufferGrow, 1));
    EXPECT_EQ(grow->WriteBytes(1, bytes, 3), 0);
    EXPECT_EQ(grow->WriteBytes(1, bytes, 10), 0);  // 13 bytes: to what is needed, more than twice 4
    EXPECT_EQ(grow->size, 13u);
    EXPECT_EQ(grow->usedSize, 13u);
    EXPECT_EQ(grow->position, 13u);
    EXPECT_EQ(grow->data[12], 10);
    EXPECT_EQ(grow->WriteBytes(1, bytes, 1), 0);  // doubles
    EXPECT_EQ(grow->size, 26u);
    EXPECT_EQ(grow->data[20], 0);  // the grown part is zero

    CBuffer* fixed = BufferManager_GetBuffer(BufferManager_CreateBuffer(4, kBufferFixed, 1));
    EXPECT_EQ(fixed->WriteBytes(1, bytes, 5), -2);
    EXPECT_EQ(fixed->WriteBytes(2, bytes, 1), -4);
    EXPECT_EQ(fixed->position, 0u);
    EXPECT_EQ(fixed->usedSize, 0u);
    EXPECT_EQ(fixed->WriteBytes(1, bytes, 4), 0);
    EXPECT_EQ(std::memcmp(fixed->data, bytes, 4), 0);

    // Growing past the cap is a refusal, not an allocation.
    grow->position = kBufferMaxBytes;
    EXPECT_EQ(grow->WriteBytes(1, bytes, 1), -2);
    EXPECT_EQ(grow->size, 26u);
}

}  // namespace

namespace {

TEST_F(BufferTable, ValuesWrittenInTheBufferFormReadBack) {
    CBuffer* buffer = BufferManager_GetBuffer(BufferManager_CreateBuffer(4, kBufferGrow, 1));
    ASSERT_NE(buffer, nullptr);
    RValue number;
    number.flags = 0;
    ConstructValueReal(&number, -2.5);
    RValue big;
    big.flags = 0;
    ConstructValueInt64(&big, int64_t{1} << 40);
    RValue_WriteToBuffer(&number, buffer);
    RValue_WriteToBuffer(&big, buffer);
    EXPECT_EQ(buffer->WriteString("tail"), 0);

    buffer->position = 0;
    RValue a, b;
    a.flags = b.flags = 0;
    ConstructValueUnset(&a);
    ConstructValueUnset(&b);
    RValue_ReadFromBuffer(&a, buffer);
    RValue_ReadFromBuffer(&b, buffer);
    EXPECT_EQ(RValue_ToReal(&a), -2.5);
    EXPECT_EQ(RValue_ToInt64(&b), int64_t{1} << 40);
    char* text = buffer->ReadString();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "tail");
    MemoryManager_Free(text, false);
    // Past the used bytes nothing more is read.
    EXPECT_EQ(buffer->ReadString(), nullptr);
    RValue none;
    none.flags = 0;
    EXPECT_NE(buffer->Read(BUFFER_U32, &none), 0);
}

}  // namespace
