#include "runner/library/ds/ds_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "runner/core/memory/memory.h"
#include "runner/shell/stream/stream.h"
#include "tests/core/value/value_fixture.h"

namespace test_library_ds_text {

namespace {

// Builds a text from stream writes.
struct TextBuilder {
    CStream s;
    TextBuilder& I(int32_t v) {
        s.WriteInteger(v);
        return *this;
    }
    TextBuilder& D(double d) {
        s.WriteDouble(d);
        return *this;
    }
    TextBuilder& S(const char* t) {
        s.WriteString(t);
        return *this;
    }
    std::string Text() const {
        char* hex = s.ConvertToHex();
        std::string t = hex ? hex : "";
        MemoryManager_FreeDefault(hex);
        return t;
    }
};

class DsText : public ValueTest {
  protected:
    void TearDown() override {
        DS_FreeAll();
        ValueTest::TearDown();
    }
};

TEST_F(DsText, WritersProduceTheKnownTexts) {
    CDS_List empty, list;
    RValue one = Real(1), ab = Str("ab"), two = Real(2), a = Str("a");
    list.Add(&one);
    list.Add(&ab);
    CDS_Map map;
    map.Add(&a, &two);
    CDS_Grid grid(2, 1);
    grid.Store(grid.Cell(0, 0), &one);
    grid.Store(grid.Cell(1, 0), &two);
    EXPECT_EQ(DsText_Write(empty), "2F01000000000000");
    EXPECT_EQ(DsText_Write(list), "2F0100000200000000000000000000000000F03F01000000020000006162");
    EXPECT_EQ(DsText_Write(map), "9301000001000000010000000100000061000000000000000000000040");
    EXPECT_EQ(DsText_Write(grid), "5B020000020000000100000000000000000000000000F03F000000000000000000000040");
    for (RValue* v : {&ab, &a}) FreeValueIfCounted(v);
}

TEST_F(DsText, ListReadsAcceptTheirVersionsAndRefuseDamage) {
    const std::string huge = TextBuilder().I(303).I(INT_MAX).Text();
    const std::string negative = TextBuilder().I(303).I(-1).Text();
    const std::string longString = TextBuilder().I(303).I(1).I(VALUE_STRING).I(1000).Text();
    const std::string deepArrays = [] {
        TextBuilder b;
        b.I(303).I(1);
        for (int i = 0; i < 200; ++i) b.I(VALUE_ARRAY).I(1);
        return b.I(VALUE_UNDEFINED).Text();
    }();
    struct Case {
        std::string text;
        DsReadResult result;
        int count;  // after the read; the list held one value before
    } cases[] = {
        {"2F01000000000000", DsReadResult::Read, 0},
        {"2f01000000000000", DsReadResult::Read, 0},
        {"2E01000000000000", DsReadResult::Read, 0},
        {"2D0100000100000000000000000000000000F03F", DsReadResult::Read, 1},
        {"3001000000000000", DsReadResult::Refused, 1},
        {"9301000000000000", DsReadResult::Refused, 1},
        // No whole version word: version 0, refused.
        {"", DsReadResult::Refused, 1},
        {"2F0100", DsReadResult::Refused, 1},
        // A cut text: what is missing reads as zeros.
        {"2F01000001000000000000000000", DsReadResult::Read, 1},
        {longString, DsReadResult::Read, 1},
        {huge, DsReadResult::Damaged, 1},
        {negative, DsReadResult::Damaged, 1},
        {deepArrays, DsReadResult::Damaged, 1},
    };
    for (const Case& c : cases) {
        CDS_List list;
        RValue keep = Real(9);
        list.Add(&keep);
        EXPECT_EQ(DsText_Read(list, c.text.c_str(), false), c.result) << c.text;
        EXPECT_EQ(list.count, c.count) << c.text;
        if (c.result != DsReadResult::Read) {
            EXPECT_EQ(list.items[0].real, 9) << c.text;
        }
    }
}

TEST_F(DsText, ValuesComeBackAsTheyWere) {
    CDS_List list;
    RValue array = NestedArrays(2);
    std::vector<RValue> values = {Real(1.5),
                                  Of(VALUE_BOOL),
                                  Str("text"),
                                  Str(""),
                                  Of(VALUE_INT32, 7),
                                  Of(VALUE_INT64, 1ull << 40),
                                  Of(VALUE_UNDEFINED),
                                  array,
                                  Of(VALUE_REF, (uint64_t{REFTYPE_DS_GRID} << 32) | 3),
                                  Of(VALUE_PTR, 0x1234),
                                  Of(VALUE_VEC3, 0x10),
                                  Real(-2)};
    values[1].real = 1;
    for (RValue& v : values) list.Add(&v);
    const std::string text = DsText_Write(list);
    CDS_List back;
    ASSERT_EQ(DsText_Read(back, text.c_str(), false), DsReadResult::Read);
    ASSERT_EQ(back.count, list.count);
    for (int i = 0; i < back.count; ++i) {
        const bool becomesUndefined = i == 9 || i == 10;  // addresses and unsupported kinds
        EXPECT_EQ(RValue_Kind(&back.items[i]),
                  becomesUndefined ? VALUE_UNDEFINED : RValue_Kind(&list.items[i]))
            << i;
        if (!becomesUndefined) {
            EXPECT_EQ(Text(back.items[i]), Text(list.items[i])) << i;
        }
    }
    EXPECT_EQ(back.items[7].arr->items[0].arr->items[0].real, 1) << "nested arrays keep their depth";
    for (RValue& v : values) FreeValueIfCounted(&v);
}

TEST_F(DsText, OlderRevisionsShapeArraysByTheirRowCount) {
    struct Case {
        int32_t version;
        int32_t rows;
        const char* expected;  // outer length, then each row's length
    } cases[] = {{302, 1, "2"}, {302, 3, "3:2,2,2"}, {301, 1, "1:2"}, {302, 0, "0"}};
    for (const Case& c : cases) {
        TextBuilder b;
        b.I(c.version).I(1).I(VALUE_ARRAY).I(c.rows);
        const int rowsWritten = c.version == 302 && c.rows == 1 ? 1 : c.rows;
        for (int r = 0; r < rowsWritten; ++r) b.I(2).I(VALUE_REAL).D(r).I(VALUE_REAL).D(r + 1);
        CDS_List list;
        ASSERT_EQ(DsText_Read(list, b.Text().c_str(), false), DsReadResult::Read) << c.version;
        const ScriptArray* outer = list.items[0].arr;
        std::string shape = std::to_string(outer->length);
        const bool twoD = !(c.version == 302 && c.rows == 1) && outer->length > 0;
        for (int r = 0; twoD && r < outer->length; ++r)
            shape += (r ? "," : ":") + std::to_string(outer->items[r].arr->length);
        EXPECT_EQ(shape, c.expected) << c.version << " rows " << c.rows;
    }
}

TEST_F(DsText, SequencesAndGridsRoundTripAndRefuseBadShapes) {
    CDS_Queue q;
    for (int i = 0; i < 20; ++i) {
        RValue v = Real(i);
        q.Enqueue(&v);
    }
    RValue out = Unset();
    for (int i = 0; i < 3; ++i) q.Dequeue(&out);
    CDS_Queue qBack;
    ASSERT_EQ(DsText_Read(qBack, DsText_Write(q).c_str(), false), DsReadResult::Read);
    EXPECT_EQ(qBack.head, 3);
    EXPECT_EQ(qBack.Size(), 17);
    EXPECT_EQ(qBack.Head()->real, 3);
    struct Bad {
        int32_t tail, head, length;
    } bad[] = {{1, 2, 4}, {5, 0, 4}, {0, -1, 4}};
    for (const Bad& b : bad) {
        TextBuilder t;
        t.I(203).I(b.tail).I(b.head).I(b.length);
        for (int i = 0; i < b.length; ++i) t.I(VALUE_UNDEFINED);
        EXPECT_EQ(DsText_Read(qBack, t.Text().c_str(), false), DsReadResult::Damaged)
            << b.tail << "," << b.head;
        EXPECT_EQ(qBack.Size(), 17);
    }

    CDS_Stack s;
    CDS_Priority p;
    RValue a = Str("a"), one = Real(1), five = Real(5);
    s.Push(&a);
    s.Push(&one);
    p.Add(&a, &five);
    p.Add(&one, &one);
    CDS_Stack sBack;
    CDS_Priority pBack;
    ASSERT_EQ(DsText_Read(sBack, DsText_Write(s).c_str(), false), DsReadResult::Read);
    ASSERT_EQ(DsText_Read(pBack, DsText_Write(p).c_str(), true), DsReadResult::Read)
        << "a current text read with the legacy flag is read in the legacy layout, what is missing as zeros";
    ASSERT_EQ(DsText_Read(pBack, DsText_Write(p).c_str(), false), DsReadResult::Read);
    EXPECT_EQ(sBack.Top()->real, 1);
    EXPECT_EQ(Text(*pBack.Find(true)), "a");
    EXPECT_EQ(pBack.FindPriority(&one)->real, 1);
    FreeValueIfCounted(&a);

    // Grid texts: cells column by column; sizes beyond the text or the cap are refused.
    CDS_Grid g(1, 1);
    const std::string twoByOne = TextBuilder().I(603).I(2).I(1).I(VALUE_REAL).D(7).I(VALUE_REAL).D(8).Text();
    ASSERT_EQ(DsText_Read(g, twoByOne.c_str(), false), DsReadResult::Read);
    EXPECT_EQ(g.width, 2);
    EXPECT_EQ(g.Cell(1, 0)->real, 8);
    for (const std::string& t :
         {TextBuilder().I(603).I(65536).I(65536).Text(), TextBuilder().I(603).I(-1).I(2).Text()}) {
        EXPECT_EQ(DsText_Read(g, t.c_str(), false), DsReadResult::Damaged) << t;
        EXPECT_EQ(g.width, 2);
    }
    // A legacy record: kind, double and string whatever the kind.
    const std::string legacy =
        TextBuilder().I(101).I(2).I(VALUE_REAL).D(4).S("").I(VALUE_STRING).D(0).S("s").Text();
    ASSERT_EQ(DsText_Read(sBack, legacy.c_str(), true), DsReadResult::Read);
    EXPECT_EQ(Text(*sBack.Top()), "s");
    EXPECT_EQ(sBack.slots.items[0].real, 4);
}

TEST_F(DsText, MapTextsOldAndNew) {
    struct Case {
        const char* text;
        DsReadResult result;
        const char* pairs;  // "key=value;" in walk order, or the kept map
    } cases[] = {
        {"1:61:3FF0000000000000", DsReadResult::Read, "a=1;"},
        {"3:61:62", DsReadResult::Read, "a=b;"},
        {"3:61:62,3:61:63", DsReadResult::Read, "a=b;a=c;"},
        {"0:4000000000000000:4008", DsReadResult::Read, "2=3;"},
        {"x", DsReadResult::Refused, ""},
        {"9301000000000000", DsReadResult::Read, ""},
        {"3:6:62", DsReadResult::Damaged, "k=v;"},
        {"9:61:62", DsReadResult::Damaged, "k=v;"},
        {"3:61", DsReadResult::Damaged, "k=v;"},
        {"93010000FFFFFF7F", DsReadResult::Damaged, "k=v;"},
    };
    for (const Case& c : cases) {
        CDS_Map map;
        RValue k = Str("k"), v = Str("v");
        map.Add(&k, &v);
        FreeValueIfCounted(&k);
        FreeValueIfCounted(&v);
        EXPECT_EQ(DsText_Read(map, c.text), c.result) << c.text;
        std::string pairs;
        map.ForEach([&](DsMapEntry* e) { pairs += Text(e->key) + "=" + Text(e->value) + ";"; });
        EXPECT_EQ(pairs, c.pairs) << c.text;
    }
}

}  // namespace

}  // namespace test_library_ds_text
