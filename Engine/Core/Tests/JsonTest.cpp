/*
 * Checks the JSON object model and its serializer, mostly by comparing exact output text. Tests
 * build objects through the Set functions or read them with Read, change or query them, then pass
 * them to Write, whose string shows member order, spelling and number format at once. Refusals
 * call the serializer directly and also check that the output argument kept its earlier value.
 * Others hold values past the lifetime of their document or parse text at chosen distances from a
 * page's end.
 */
#include <gtest/gtest.h>
#include "Core/CompilerAttributes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "Core/Json.h"

namespace {
// A refused object records a failure but does not end the test; the text gathered so far is
// returned and the caller's own comparison then fails too.
FString Write(const TSharedPtr<FJsonObject>& Object) {
  FString Text;
  EXPECT_TRUE(FJsonSerializer::Serialize(Object, Text));
  return Text;
}

// EXPECT_TRUE does not stop the caller, so a refused text comes back as a null pointer. Tests that
// go on to use the result at length assert on it first.
TSharedPtr<FJsonObject> Read(std::string_view Text) {
  TSharedPtr<FJsonObject> Object;
  EXPECT_TRUE(FJsonSerializer::Deserialize(Text, Object)) << Text;
  return Object;
}
}  // namespace

TEST(Json, MembersKeepInsertionOrderAndMatchIgnoringAsciiCase) {
  auto Object = MakeShared<FJsonObject>();
  Object->SetNumberField("b", 1);
  Object->SetNumberField("StructLayouts", 2);
  Object->SetNumberField("a", 3);
  EXPECT_TRUE(Object->HasField("STRUCTLAYOUTS"));
  EXPECT_TRUE(Object->HasTypedField("structlayouts", EJson::Number));

  // A later spelling replaces the member where it stood, with its own name and value.
  Object->SetStringField("structLAYOUTS", "x");
  EXPECT_EQ(Object->Num(), 3);
  // The replaced member keeps slot 1 between "b" and "a" while its kind changes from number to
  // string, so neither the order nor the count depends on the type of the new value.
  EXPECT_EQ(Write(Object), R"({"b":1,"structLAYOUTS":"x","a":3})");

  EXPECT_TRUE(Object->RemoveField("B"));
  EXPECT_FALSE(Object->HasField("b"));
  Object->SetBoolField("c", true);
  // Removal closes the gap without reordering the rest, and the new member goes to the end.
  EXPECT_EQ(Write(Object), R"({"structLAYOUTS":"x","a":3,"c":true})");
  FString Text;
  EXPECT_TRUE(Object->TryGetStringField("StructLayouts", Text));
  EXPECT_EQ(Text, "x");

  // The reader merges the same way.
  const TSharedPtr<FJsonObject> Parsed = Read(R"({"Name":1,"x":2,"NAME":3})");
  ASSERT_EQ(Parsed->Num(), 2);
  // "NAME" meets "Name" in slot 0 and overwrites both its spelling and its value, so 3 is written
  // ahead of "x" although it came last in the text.
  EXPECT_EQ(Write(Parsed), R"({"NAME":3,"x":2})");
}

TEST(Json, LargeObjectsMatchTheSameWayAsSmallOnes) {
  // Small and large objects are searched differently; names behave the same in both, before
  // and after a removal shifts the members.
  for (const int32 Count : {3, 17, 40}) {
    SCOPED_TRACE(Count);
    auto Object = MakeShared<FJsonObject>();
    for (int32 I = 0; I < Count; ++I) Object->SetNumberField(FString::Printf("Member%d", I), I);
    // Differs from "Member1" only in case, so it overwrites slot 1 and the count stays the same.
    Object->SetNumberField("MEMBER1", 100);
    EXPECT_EQ(Object->Num(), Count);
    EXPECT_EQ(Object->GetMembers()[1].first, "MEMBER1");
    // Removing the first member moves all the others down by one: with 17 members, "Member16" goes
    // from slot 16 to slot 15. A lookup that remembered old positions would now miss it or return
    // a neighbour, which the two reads below would show.
    EXPECT_TRUE(Object->RemoveField("member0"));
    const FString Last = FString::Printf("member%d", Count - 1);
    double Value = 0;
    ASSERT_TRUE(Object->TryGetNumberField(Last, Value));
    EXPECT_EQ(Value, Count - 1);
    ASSERT_TRUE(Object->TryGetNumberField("Member1", Value));
    EXPECT_EQ(Value, 100);
    EXPECT_FALSE(Object->HasField("Member0"));
    // A name that was removed counts as new: it goes to the end instead of its former first slot,
    // and the total returns to Count.
    Object->SetNumberField("member0", 5);
    EXPECT_EQ(Object->GetMembers().back().first, "member0");
    EXPECT_EQ(Object->Num(), Count);
  }
}

TEST(Json, SubObjectsAreSharedWithTheirParent) {
  auto Root = MakeShared<FJsonObject>();
  auto Record = MakeShared<FJsonObject>();
  Root->SetObjectField("Record", Record);
  // Record is filled after it was attached, so these members reach the written text only if Root
  // holds the same object and not a copy.
  Record->SetNumberField("Type", 4);
  Record->SetArrayField("Data", {MakeShared<FJsonValueNumber>(7)});
  EXPECT_EQ(Write(Root), R"({"Record":{"Type":4,"Data":[7]}})");
  EXPECT_EQ(Root->GetObjectField("record"), Record);
}

// Seventeen significant digits are enough to bring any finite double back unchanged, which is why
// 0.1 is written with its rounding error showing.
TEST(Json, WriterIsCondensedWithSeventeenDigitNumbers) {
  struct FCase {
    TSharedPtr<FJsonValue> Value;
    const char* Text;
  };
  // 99999999999999984 has 17 digits and is still written in full; 1e17 needs 18 and switches to an
  // exponent. Negative zero must keep its sign, which a plain conversion to an integer would drop.
  // 9007199254740993 is 2^53 + 1, which no double can hold, so MakeInteger has to carry the
  // integer itself. A null pointer is written as null, alone or inside an array.
  const FCase Cases[] = {
      {MakeShared<FJsonValueNumber>(0.1), "0.10000000000000001"},
      {MakeShared<FJsonValueNumber>(static_cast<double>(0.1f)), "0.10000000149011612"},
      {MakeShared<FJsonValueNumber>(3), "3"},
      {MakeShared<FJsonValueNumber>(-1), "-1"},
      {MakeShared<FJsonValueNumber>(65536), "65536"},
      {MakeShared<FJsonValueNumber>(1234.5), "1234.5"},
      {MakeShared<FJsonValueNumber>(1e300), "1.0000000000000001e+300"},
      // Whole numbers take a shorter path to the same text, up to where "%.17g" turns to exponents.
      {MakeShared<FJsonValueNumber>(-0.0), "-0"},
      {MakeShared<FJsonValueNumber>(99999999999999984.0), "99999999999999984"},
      {MakeShared<FJsonValueNumber>(-9007199254740992.0), "-9007199254740992"},
      {MakeShared<FJsonValueNumber>(1e17), "1e+17"},
      {MakeShared<FJsonValueNumber>(-1e17), "-1e+17"},
      // Integers keep every digit.
      {FJsonValueNumber::MakeInteger(9007199254740993), "9007199254740993"},
      {FJsonValueNumber::MakeInteger(std::numeric_limits<int64>::min()), "-9223372036854775808"},
      {FJsonValueNumber::MakeUnsigned(std::numeric_limits<uint64>::max()), "18446744073709551615"},
      {MakeShared<FJsonValueBoolean>(false), "false"},
      {MakeShared<FJsonValueNull>(), "null"},
      {nullptr, "null"},
      {MakeShared<FJsonValueString>("q\"b\\s/\n\t\x01"), R"("q\"b\\s/\n\t\u0001")"},
      {MakeShared<FJsonValueString>("Dr\xC3\xBCvel \xE2\x82\xAC"), "\"Dr\xC3\xBCvel \xE2\x82\xAC\""},
      // Bytes that are not UTF-8 become U+FFFD, so the text always reads back.
      {MakeShared<FJsonValueString>("a\xFF" "b\xC3"), "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\""},
      {MakeShared<FJsonValueArray>(TArray<TSharedPtr<FJsonValue>>{MakeShared<FJsonValueNumber>(1), nullptr}),
       "[1,null]"},
  };
  for (const FCase& Case : Cases) {
    FString Text;
    ASSERT_TRUE(FJsonSerializer::Serialize(Case.Value, Text)) << Case.Text;
    EXPECT_EQ(Text, Case.Text);
    TSharedPtr<FJsonValue> Back;
    // Reading into a value accepts any kind of root, so the bare numbers and strings of the table
    // pass here. Only acceptance is checked, not equality with the original.
    EXPECT_TRUE(FJsonSerializer::Deserialize(Text, Back)) << Text;
  }
}

TEST(Json, NonFiniteNumbersAreRefusedByTheWriterAndTheReader) {
  for (const double Bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()}) {
    auto Root = MakeShared<FJsonObject>();
    auto Inner = MakeShared<FJsonObject>();
    // The bad number sits two levels down and behind a good one, so the writer meets it after it
    // has already passed valid content. The refusal must still leave no partial text in the
    // caller's string.
    Inner->SetArrayField("Data", {MakeShared<FJsonValueNumber>(1), MakeShared<FJsonValueNumber>(Bad)});
    Root->SetObjectField("Record", Inner);
    FString Text = "unchanged";
    EXPECT_FALSE(FJsonSerializer::Serialize(Root, Text));
    EXPECT_EQ(Text, "unchanged");
  }
  TSharedPtr<FJsonValue> Value;
  // 1e400 is well-formed JSON but lies beyond the largest double, about 1.8e308; it is refused
  // instead of becoming infinity. NaN is not a JSON token at all.
  EXPECT_FALSE(FJsonSerializer::Deserialize("[1e400]", Value));
  EXPECT_FALSE(FJsonSerializer::Deserialize("[NaN]", Value));
}

TEST(Json, ReaderRejectsWhatIsNotJsonAndKeepsTheOutput) {
  const TSharedPtr<FJsonObject> Original = MakeShared<FJsonObject>();
  const std::string TooDeep = std::string(FJsonSerializer::MaxDepth + 1, '[') + std::string(FJsonSerializer::MaxDepth + 1, ']');
  // "[1,2]" and "\"text\"" are valid JSON; they are refused here because this form of Deserialize
  // needs an object at the root.
  for (const std::string_view Text :
       {std::string_view(""), std::string_view("{"), std::string_view("{\"a\":1,}"), std::string_view("[1,2]"),
        std::string_view("\"text\""), std::string_view("{\"a\":1} trailing"), std::string_view("{'a':1}"),
        std::string_view("{\"a\":\"\xFF\"}"), std::string_view(TooDeep)}) {
    // Starting from a known object instead of null lets the check below tell an untouched output
    // from one that was reset.
    TSharedPtr<FJsonObject> Out = Original;
    EXPECT_FALSE(FJsonSerializer::Deserialize(Text, Out)) << Text;
    EXPECT_EQ(Out, Original);
  }
  // Nesting up to the limit is fine, and a byte-order mark is skipped.
  const std::string Deep = std::string(FJsonSerializer::MaxDepth, '[') + std::string(FJsonSerializer::MaxDepth, ']');
  TSharedPtr<FJsonValue> Value;
  // The limit is inclusive: exactly MaxDepth nested arrays are read.
  EXPECT_TRUE(FJsonSerializer::Deserialize(Deep, Value));
  EXPECT_EQ(Read("\xEF\xBB\xBF{\"a\":1}")->Num(), 1);
}

TEST(Json, ReadsRoundTripValuesAndIntegersExactly) {
  const char* Text =
      R"({"s":"\u00fcber\n","i":-42,"big":9223372036854775807,"u":18446744073709551615,"f":0.5,)"
      R"("t":true,"n":null,"a":[1,[2],{}],"o":{"k":"v"}})";
  const TSharedPtr<FJsonObject> Object = Read(Text);
  ASSERT_TRUE(Object);
  FString S;
  EXPECT_TRUE(Object->TryGetStringField("s", S));
  // The literal is split because a hex escape takes as many hex digits as follow, and the "b" and
  // "e" of "ber" would be swallowed by it.
  EXPECT_EQ(S, "\xC3\xBC" "ber\n");
  int64 Big = 0;
  EXPECT_TRUE(Object->TryGetNumberField("big", Big));
  // This value is 2^63 - 1. Passing through a double would round it to 2^63, which no longer fits
  // in an int64, so equality shows that the digits were kept as an integer.
  EXPECT_EQ(Big, std::numeric_limits<int64>::max());
  uint64 U = 0;
  // 2^64 - 1 is above the int64 range, so it is read through the unsigned overload.
  EXPECT_TRUE(Object->TryGetField("u")->TryGetNumber(U));
  EXPECT_EQ(U, std::numeric_limits<uint64>::max());
  EXPECT_TRUE(Object->TryGetField("n")->IsNull());
  EXPECT_EQ(Object->TryGetField("a")->AsArray().size(), 3u);
  EXPECT_EQ(Write(Object), R"({"s":"über\n","i":-42,"big":9223372036854775807,"u":18446744073709551615,"f":0.5,)"
                           R"("t":true,"n":null,"a":[1,[2],{}],"o":{"k":"v"}})");
}

TEST(Json, TypedReadsAreStrictAndNumbersTruncate) {
  const TSharedPtr<FJsonObject> Object = Read(R"({"n":-2.9,"s":"123","b":true,"huge":1e30})");
  FString S;
  EXPECT_FALSE(Object->TryGetStringField("n", S)) << "a number is not a string field";
  double D = 0;
  EXPECT_FALSE(Object->TryGetNumberField("s", D)) << "a string is not a number field";
  bool B = false;
  EXPECT_FALSE(Object->TryGetBoolField("n", B));
  int64 I = 0;
  EXPECT_TRUE(Object->TryGetNumberField("n", I));
  // Truncation goes toward zero: -2.9 gives -2, where rounding down would give -3.
  EXPECT_EQ(I, -2);
  EXPECT_TRUE(Object->TryGetNumberField("huge", I));
  // 1e30 is far outside the range and is clamped to the largest value of the requested type. The
  // int32 read below clamps to its own limit and does not cut down the int64 result.
  EXPECT_EQ(I, std::numeric_limits<int64>::max());
  int32 I32 = 0;
  EXPECT_TRUE(Object->TryGetNumberField("huge", I32));
  EXPECT_EQ(I32, std::numeric_limits<int32>::max());

  // The loose reads a value offers.
  EXPECT_EQ(Object->TryGetField("n")->AsString(), "-2.8999999999999999");
  EXPECT_EQ(Object->TryGetField("b")->AsString(), "true");
  EXPECT_TRUE(MakeShared<FJsonValueString>("Yes")->AsBool());
  // The content decides, not the length: "0" is false although the string is not empty, and "2" is
  // true like "Yes".
  EXPECT_FALSE(MakeShared<FJsonValueString>("0")->AsBool());
  EXPECT_TRUE(MakeShared<FJsonValueString>("2")->AsBool());
  EXPECT_FALSE(MakeShared<FJsonValueArray>(TArray<TSharedPtr<FJsonValue>>{})->AsBool());
  // Asking a string for its object gives a null pointer, so callers can test the result instead of
  // checking the type first.
  EXPECT_EQ(Object->TryGetField("s")->AsObject(), nullptr);
}

TEST(Json, ReadLargeObjectsMergeNamesInPlace) {
  // An object read with more members than are searched in place merges names by the index.
  FString Text = "{";
  for (int32 I = 0; I < 40; ++I) Text += FString::Printf("\"Member%d\":%d,", I, I);
  // The text holds 42 entries, but these last two repeat the names of slots 7 and 39, so 40
  // members remain. One changes a number to a string, the other to null.
  Text += "\"MEMBER7\":\"late\",\"member39\":null}";
  const TSharedPtr<FJsonObject> Object = Read(Text);
  ASSERT_TRUE(Object);
  ASSERT_EQ(Object->Num(), 40);
  EXPECT_EQ(Object->GetMembers()[7].first, "MEMBER7");
  FString Late;
  EXPECT_TRUE(Object->TryGetStringField("member7", Late));
  EXPECT_EQ(Late, "late");
  EXPECT_TRUE(Object->TryGetField("MEMBER39")->IsNull());
  int64 Value = 0;
  EXPECT_TRUE(Object->TryGetNumberField("mEmBeR12", Value));
  // A member that was not repeated must still be found under its own value after the merges around
  // it.
  EXPECT_EQ(Value, 12);
}

TEST(Json, ValuesOfAReadDocumentOutliveItsRootAndCanBeEdited) {
  TSharedPtr<FJsonValue> Kept;
  TSharedPtr<FJsonObject> Record;
  const auto Built = MakeShared<FJsonObject>();
  {
    const TSharedPtr<FJsonObject> Root = Read(R"({"Kept":["a long string that is not stored inline",2],)"
                                              R"("Record":{"Name":"first","Gone":1}})");
    ASSERT_TRUE(Root);
    // Both pointers reach inside the document and are used after Root has gone. The string is long
    // so that its characters need storage of their own, which must survive as well.
    Kept = Root->TryGetField("kept");
    Record = Root->GetObjectField("record");
    // A read object takes built values, and its own move into built documents.
    Record->SetStringField("NAME", "second");
    Record->SetField("Added", MakeShared<FJsonValueNumber>(0.5));
    EXPECT_TRUE(Record->RemoveField("gone"));
    // The built object and Record now share one object, so the edits above appear in its text.
    Built->SetField("Moved", Root->TryGetField("Record"));
  }
  EXPECT_EQ(Write(Built), R"({"Moved":{"NAME":"second","Added":0.5}})");
  // With this pointer gone, Built is the last holder of the record, and writing it again shows
  // that its share alone keeps the content alive.
  Record.reset();
  EXPECT_EQ(Write(Built), R"({"Moved":{"NAME":"second","Added":0.5}})");
  FString Text;
  ASSERT_TRUE(FJsonSerializer::Serialize(Kept, Text));
  EXPECT_EQ(Text, R"(["a long string that is not stored inline",2])");
}

TEST(Json, HostileTextIsRefused) {
  const std::string DeepObjects = [] {
    std::string Text;
    // The loop includes MaxDepth, so it opens MaxDepth + 1 objects. The text closes just as many,
    // which leaves the depth as the only reason to refuse it.
    for (int32 I = 0; I <= FJsonSerializer::MaxDepth; ++I) Text += "{\"a\":";
    Text += "1";
    Text += std::string(FJsonSerializer::MaxDepth + 1, '}');
    return Text;
  }();
  const std::string Truncated = R"({"Record":{"Data":[1,2,"tex)";
  // The case with the zero byte gives its length, 7 characters plus the zero, because a view made
  // from a plain literal would end before that byte and hold a valid document.
  const std::string_view Cases[] = {
      DeepObjects,
      Truncated,
      "{\"\xC3\x28\":1}",                       // invalid UTF-8 in a name
      "{\"a\":\"\xED\xA0\x80\"}",               // an encoded surrogate
      "{\"a\":\"\\ud800\"}",                    // a lone escaped surrogate
      "{\"a\":\"x\ny\"}",                       // a raw control character
      "{\"a\":01}",
      "{\"a\":-}",
      "{\"a\":1e99999}",
      std::string_view("{\"a\":1}\0", 8),       // a zero byte after the document
      "\xEF\xBB\xBF",
  };
  for (const std::string_view Text : Cases) {
    TSharedPtr<FJsonValue> Value;
    // Only the start of the text is printed, since the deeply nested case would flood the report.
    EXPECT_FALSE(FJsonSerializer::Deserialize(Text, Value)) << Text.substr(0, 40);
    EXPECT_FALSE(Value);
  }
}

TEST(Json, NumbersBeyondSixtyFourBitsReadAsDoubles) {
  TSharedPtr<FJsonValue> Value;
  ASSERT_TRUE(FJsonSerializer::Deserialize("[18446744073709551616,-9223372036854775809]", Value));
  const FJsonValueList& Numbers = Value->AsArray();
  ASSERT_EQ(Numbers.size(), 2u);
  // 2^64 is one more than a uint64 holds, yet it is exact as a double. The second number, -2^63 -
  // 1, is not, and rounds to -2^63.
  EXPECT_EQ(Numbers[0]->AsNumber(), 18446744073709551616.0);
  EXPECT_EQ(Numbers[1]->AsNumber(), -9223372036854775808.0);
}

TEST(Json, WriterEscapesEveryByteWhereverItStands) {
  // Runs of plain characters are copied a word at a time: each byte value, at each position of
  // a string longer than a word, must still come out as the one-byte-at-a-time rules say.
  for (int32 Byte = 0; Byte < 256; ++Byte) {
    const char C = static_cast<char>(Byte);
    std::string Expected;
    switch (C) {
      case '"': Expected = "\\\""; break;
      case '\\': Expected = "\\\\"; break;
      case '\b': Expected = "\\b"; break;
      case '\f': Expected = "\\f"; break;
      case '\n': Expected = "\\n"; break;
      case '\r': Expected = "\\r"; break;
      case '\t': Expected = "\\t"; break;
      default:
        if (Byte < 0x20) {
          Expected = FString::Printf("\\u%04x", Byte);
        } else if (Byte >= 0x80) {
          Expected = "\xEF\xBF\xBD";  // a lone byte of a multi-byte form is not UTF-8
        } else {
          Expected = std::string(1, C);
        }
    }
    // With eight-byte words, 19 characters make two full words and a rest of three, so the byte
    // visits each place in a word as well as the tail. Its neighbours are plain ASCII, so a high
    // byte never becomes part of a valid sequence.
    for (std::size_t Position = 0; Position < 19; ++Position) {
      std::string Text(19, 'a');
      Text[Position] = C;
      FString Written;
      ASSERT_TRUE(FJsonSerializer::Serialize(MakeShared<FJsonValueString>(FString(Text)), Written));
      EXPECT_EQ(Written, "\"" + Text.substr(0, Position) + Expected + Text.substr(Position + 1) + "\"")
          << "byte " << Byte << " at " << Position;
    }
  }
}

TEST(Json, ReadDocumentsHoldingTheirOwnValuesAreStillFreed) {
  // Run under the address sanitizer, a document kept alive by a pointer from inside itself
  // shows as a leak.
  TSharedPtr<FJsonValue> Outside;
  {
    const TSharedPtr<FJsonObject> Root = Read(R"({"List":[1,{"a":"b"}],"Object":{"x":1}})");
    ASSERT_TRUE(Root);
    // "Again" and "Object" are the same object, so the "Inner" member added next shows up under
    // both names.
    Root->SetField("Again", Root->TryGetField("object"));
    // Links a value from one branch of the document into another. No loop arises, because the
    // inner object holds only a string.
    Root->GetObjectField("Object")->SetObjectField("Inner", Root->TryGetField("List")->AsArray()[1]->AsObject());
    Root->SetArrayField("Both", {Root->TryGetField("List"), Root->TryGetField("Object")});
    // The elements are reached as const, so the cast is needed to edit them in place. The
    // static_cast relies on "List" having been read as an array.
    FJsonValueList& Elements = const_cast<FJsonValueArray*>(static_cast<const FJsonValueArray*>(Root->TryGetField("List").get()))
                               ->GetMutable();
    Elements.push_back(MakeShared<FJsonValueString>("a built string long enough to be allocated"));
    // This value was built separately and then added to the read array, so it has to outlast Root
    // on its own count.
    Outside = Elements.back();
    const FString List = R"([1,{"a":"b"},"a built string long enough to be allocated"])";
    const FString Object = R"({"x":1,"Inner":{"a":"b"}})";
    EXPECT_EQ(Write(Root), "{\"List\":" + List + ",\"Object\":" + Object + ",\"Again\":" + Object + ",\"Both\":[" + List +
                               "," + Object + "]}");
  }
  FString Text;
  ASSERT_TRUE(FJsonSerializer::Serialize(Outside, Text));
  EXPECT_EQ(Text, R"("a built string long enough to be allocated")");
}

TEST(Json, NamesStayRightAcrossReplacementAndRemoval) {
  const auto Object = MakeShared<FJsonObject>();
  for (int32 Round = 0; Round < 3; ++Round) {
    // From the second round on, the 15 members left by the round before are overwritten in place,
    // and the other 45 are added behind them.
    for (int32 I = 0; I < 60; ++I) Object->SetIntegerField(FString::Printf("AQuiteLongMemberName%02d", I), I);
    for (int32 I = 0; I < 60; I += 3) Object->SetIntegerField(FString::Printf("aquitelongmembername%02d", I), -I);
    for (int32 I = 0; I < 60; ++I) {
      // Each removal must succeed under a third spelling; only multiples of 4 stay, 15 of 60.
      if (I % 4 != 0) EXPECT_TRUE(Object->RemoveField(FString::Printf("AQUITELONGMEMBERNAME%02d", I)));
    }
  }
  ASSERT_EQ(Object->Num(), 15);
  for (int32 K = 0; K < 15; ++K) {
    // The survivors are still in ascending order, so slot K holds number 4 * K. Slot 3 is number
    // 12, also a multiple of 3, so it has the lower-case name and the value -12; slot 1 is number
    // 4 with its first spelling and the value 4.
    const int32 I = K * 4;
    const FJsonObject::FMember& Member = Object->GetMembers()[static_cast<std::size_t>(K)];
    EXPECT_EQ(Member.first, FString::Printf(I % 3 == 0 ? "aquitelongmembername%02d" : "AQuiteLongMemberName%02d", I));
    int64 Value = 0;
    EXPECT_TRUE(Object->TryGetNumberField(Member.first, Value));
    EXPECT_EQ(Value, I % 3 == 0 ? -I : I);
  }
  // A read object keeps the first position and the last spelling and value of a name.
  const TSharedPtr<FJsonObject> Read1 = Read(R"({"a":1,"Name":"x","b":2,"NAME":"y","nAmE":"z"})");
  ASSERT_TRUE(Read1);
  EXPECT_EQ(Write(Read1), R"({"a":1,"nAmE":"z","b":2})");
}

TEST(Json, TextIsReadTheSameWhereverItEndsInItsPage) {
  // The reader may parse text where it lies: bytes after its end must never change the result,
  // even ones that would complete or extend it.
  struct FCase {
    std::string_view Text;
    std::string_view After;
    std::string_view Expected;  // empty: refused
  };
  const FCase Cases[] = {
      {"{\"a\":[1,2],\"b\":\"x\"}", "999999", "{\"a\":[1,2],\"b\":\"x\"}"},
      {"123", "456", "123"},
      {"-1.5", "e300", "-1.5"},
      {"true", "true", "true"},
      {"\"tex", "t\"", ""},
      {"{\"a\":12", "3}", ""},
      {"[1,2", "]", ""},
  };
  constexpr std::size_t Page = 4096;
  // The second page gives the bytes placed after the text somewhere to go when the text ends
  // exactly at the boundary. aligned_alloc also wants a size that is a multiple of the alignment.
  char* Memory = static_cast<char*>(std::aligned_alloc(Page, 2 * Page));
  ASSERT_NE(Memory, nullptr);
  for (const FCase& Case : Cases) {
    // Ending at the page's last byte, within the parser's read-ahead of it, and well before it.
    for (const std::size_t Gap : {std::size_t(0), std::size_t(10), std::size_t(63), std::size_t(64), std::size_t(200)}) {
      // For "123" and a gap of 10 the text starts at offset 4083 and ends before 4086, leaving ten
      // bytes of the page behind it.
      char* const Begin = Memory + Page - Gap - Case.Text.size();
      // Clears what the previous case left, so that only the bytes of After can follow the text.
      std::memset(Memory, ' ', 2 * Page);
      std::memcpy(Begin, Case.Text.data(), Case.Text.size());
      std::memcpy(Begin + Case.Text.size(), Case.After.data(), Case.After.size());
      TSharedPtr<FJsonValue> Value;
      // The view stops before After: "123" must not be read as 123456, and the object cut off at
      // 12 must be refused although "3}" lies right behind it.
      const bool bRead = FJsonSerializer::Deserialize(std::string_view(Begin, Case.Text.size()), Value);
      ASSERT_EQ(bRead, !Case.Expected.empty()) << Case.Text << " ending " << Gap << " bytes before the page's end";
      if (!bRead) continue;
      FString Text;
      ASSERT_TRUE(FJsonSerializer::Serialize(Value, Text));
      EXPECT_EQ(Text, Case.Expected) << Gap;
    }
  }
  std::free(Memory);
}

#if QD_ADDRESS_SANITIZER
TEST(JsonDeathTest, AValueKeptPastItsDocumentIsReportedWhereItIsUsed) {
  // Large enough for the storage blocks that later documents reuse, which stay mapped.
  std::string Text = "{";
  for (int32 I = 0; I < 100000; ++I) Text += (I ? ",\"k" : "\"k") + std::to_string(I) + "\":\"a string value\"";
  Text += "}";
  // A plain pointer that does not keep the document alive, unlike the shared pointers of the other
  // tests.
  const FJsonValue* Borrowed = nullptr;
  {
    const TSharedPtr<FJsonObject> Root = Read(Text);
    ASSERT_TRUE(Root);
    Borrowed = Root->GetMembers()[90000].second.get();
  }
  // The volatile read keeps the compiler from dropping a load whose result is unused. It runs in a
  // child process, so the test goes on after the expected abort; either report is accepted, as the
  // storage may be kept for reuse or given back.
  EXPECT_DEATH((void)*static_cast<volatile const EJson*>(&Borrowed->Type), "use-after-poison|use-after-free");
  // Documents read afterwards reuse the same storage as usual.
  EXPECT_EQ(Read(Text)->Num(), 100000);
}
#endif
