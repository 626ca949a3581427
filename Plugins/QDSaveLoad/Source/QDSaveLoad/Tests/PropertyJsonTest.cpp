// Property <-> JSON conversion: the text form of every kind, loading rules, struct layouts.

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "Net/FastArraySerializer.h"
#include "Object/Reflection.h"
#include "QD_JsonUtilities.h"
#include "SaveLoadTestTypes.h"

namespace {
// The EXPECT records a failure against the running test without stopping it, so a table of cases
// goes on to the next entry.
FString ToText(const TSharedPtr<FJsonValue>& Value) {
  FString Text;
  EXPECT_TRUE(FJsonSerializer::Serialize(Value, Text));
  return Text;
}

TSharedPtr<FJsonValue> Parse(std::string_view Text) {
  TSharedPtr<FJsonValue> Value;
  EXPECT_TRUE(FJsonSerializer::Deserialize(Text, Value)) << Text;
  return Value;
}

// The lookup is on UTestSaveKinds, so names added by a derived class are not part of what these
// helpers are meant for.
const FProperty* PropertyOf(const char* Name) {
  const FProperty* Property = UTestSaveKinds::StaticClass()->FindPropertyByName(FName(Name));
  EXPECT_NE(Property, nullptr) << Name;
  return Property;
}

// Items derive from the fast array item type and so carry replication ids and keys beside Value;
// the last test checks that loading sets those.
struct FTestSavedItem : FFastArraySerializerItem {
  QD_STRUCT_DERIVED(FTestSavedItem, FFastArraySerializerItem)
  int32 Value = 0;
};

struct FTestSavedItems : FFastArraySerializer {
  QD_STRUCT_DERIVED(FTestSavedItems, FFastArraySerializer)
  TArray<FTestSavedItem> Items;
};

class UTestFastArrayHolder : public UObject {
  QD_CLASS(UTestFastArrayHolder, UObject)
  FTestSavedItems List;
};

class PropertyJsonTest : public SaveLoadTest {
 protected:
  // The base SetUp has to run first because it provides the World that Kinds is created in.
  void SetUp() override {
    SaveLoadTest::SetUp();
    Kinds = NewObject<UTestSaveKinds>(World);
    Owner = MakeSave("Kinds");
    // Struct values are written as plain arrays of slots, and the layout table says which property
    // each slot belongs to. The tests that convert a single property do not go through a
    // whole-object save first, so the layouts are registered here.
    FQD_StructLayoutManager::RegisterStructLayout(Owner->GetStructLayouts(), UTestSaveKinds::StaticClass(), CPF_SaveGame);
  }

  // Converts one property straight from the object's memory. The optional save-load object
  // replaces Owner, which changes how object references are written.
  FString SaveText(UTestSaveKinds* Object, const char* Name, UQD_SaveLoadObject* SaveLoadObject = nullptr) {
    const FProperty* Property = PropertyOf(Name);
    return ToText(QD_JsonUtilities::SavePropertyToJson(Property, Property->ContainerPtrToValuePtr<void>(Object),
                                                       SaveLoadObject ? SaveLoadObject : Owner, CPF_SaveGame));
  }

  // Loads into Kinds and returns the converter's result. True does not mean that the value
  // changed: input of the wrong kind can leave it as it was and still give true.
  bool Load(const char* Name, std::string_view Json) {
    const FProperty* Property = PropertyOf(Name);
    return QD_JsonUtilities::LoadPropertyFromJson(Property, Property->ContainerPtrToValuePtr<void>(Kinds), Parse(Json),
                                                  Owner, CPF_SaveGame);
  }

  UTestSaveKinds* Kinds = nullptr;
  UTestSaveObject* Owner = nullptr;
};
}  // namespace

QD_IMPLEMENT_STRUCT(FTestSavedItem, QDSaveLoadTests) { QD_PROPERTY(R, Value, CPF_SaveGame); }
QD_IMPLEMENT_STRUCT(FTestSavedItems, QDSaveLoadTests) { QD_PROPERTY(R, Items, CPF_SaveGame); }
QD_IMPLEMENT_CLASS(UTestFastArrayHolder, QDSaveLoadTests) {
  QD_PROPERTY(R, List, CPF_SaveGame);
}

// Fills one object with a value of each kind and compares the exact text, since saved documents
// depend on these forms staying the same. The second half changes some values to reach their other
// forms: set optionals, unknown enumerators, empty classes and structs, and references that cannot
// be written as a plain guid.
TEST_F(PropertyJsonTest, EveryKindHasItsDocumentedTextForm) {
  UTestSavedThing* Owned = NewObject<UTestSavedThing>(World);
  Kinds->bFlag = true;
  Kinds->I8 = -5;
  Kinds->I32 = std::numeric_limits<int32>::min();
  // This is 2^53 + 1; passing through a double would turn it into 9007199254740992.
  Kinds->I64 = 9007199254740993;  // beyond 2^53: kept exactly
  Kinds->U8 = 200;
  // Treated as a signed number, this would be written as -1.
  Kinds->U64 = std::numeric_limits<uint64>::max();  // above the signed range: kept positive
  // The float is widened to a double before it is written, so its rounding becomes visible as
  // 0.10000000149011612, while the double 0.1 is written with 17 significant digits as
  // 0.10000000000000001.
  Kinds->F = 0.1f;
  Kinds->D = 0.1;
  // Written as the authored name, "Half Asleep", and not as the identifier Sleepy; loading accepts
  // both.
  Kinds->Mood = ETestSaveMood::Sleepy;
  Kinds->MoodByte = ETestSaveMood::Angry;
  Kinds->Str = "Dr\"uvel\n";
  Kinds->Name = "Skarnvik";
  Kinds->Text = FText::FromString("Lost Druvel");
  // The label is not marked for saving, so it takes no slot: the text holds two values, [4,0.5],
  // for three members.
  Kinds->Inner = {4, "not saved", 0.5f};
  Kinds->Ints = {1, 2};
  Kinds->Nested = {{1}, {2, 3}};
  Kinds->Tags = {"b", "a"};
  // Maps become an array of Key and Value objects and not a JSON object, so keys need not be
  // strings and the order of entries is kept.
  Kinds->Counts = {{"k", 1}, {"j", -2}};
  Kinds->Soft = TSoftObjectPtr<UObject>(FSoftObjectPath("/Game/Maps/Main.Main"));
  Kinds->SaveClass = UTestSaveObject::StaticClass();
  Kinds->Ref = Owned;
  Kinds->Instanced = FInstancedStruct::Make(FTestSaveInner{2, "x", 0.25f});
  Kinds->Fixed[0] = 1;
  Kinds->Fixed[1] = 2;
  Kinds->Fixed[2] = 3;

  // FindOrAdd gives the object its identity here, and the save finds the same one again, so the
  // expected text can be built beforehand.
  const FString OwnedGuid = Subsystem()->FindOrAddGuidByObject(Owned).ToString();
  struct FCase {
    const char* Property;
    FString Text;
  };
  const FCase Cases[] = {
      {"bFlag", "true"},
      {"I8", "-5"},
      {"I32", "-2147483648"},
      {"I64", "9007199254740993"},
      {"U8", "200"},
      {"U64", "18446744073709551615"},
      {"F", "0.10000000149011612"},
      {"D", "0.10000000000000001"},
      {"Mood", "\"Half Asleep\""},
      {"MoodByte", "\"Angry\""},
      {"Str", R"("Dr\"uvel\n")"},
      {"Name", "\"Skarnvik\""},
      {"Text", "\"Lost Druvel\""},
      {"Inner", R"({"Data":[4,0.5]})"},
      {"Ints", "[1,2]"},
      {"Nested", "[[1],[2,3]]"},
      {"Tags", R"(["b","a"])"},
      {"Counts", R"([{"Key":"k","Value":1},{"Key":"j","Value":-2}])"},
      {"Maybe", R"({"IsSet":false})"},
      {"Soft", "\"/Game/Maps/Main.Main\""},
      {"SaveClass", "\"/Script/QDSaveLoadTests.TestSaveObject\""},
      {"Ref", "\"" + OwnedGuid + "\""},
      {"WeakRef", "\"00000000000000000000000000000000\""},
      {"Instanced", R"({"Struct":"/Script/QDSaveLoadTests.TestSaveInner","Data":[2,0.25]})"},
      {"Fixed", "[1,2,3]"},
  };
  for (const FCase& Case : Cases) EXPECT_EQ(SaveText(Kinds, Case.Property), Case.Text) << Case.Property;
  // The guid is written as 32 characters without separators, the same length as the row of zeros
  // that stands for no reference.
  EXPECT_EQ(OwnedGuid.Len(), 32);

  // The other forms of the same kinds.
  Kinds->Maybe = 5;
  Kinds->Mood = static_cast<ETestSaveMood>(42);  // no enumerator
  Kinds->SaveClass = nullptr;
  Kinds->Instanced.Reset();
  // A class default object is written by its path and not by a guid.
  Kinds->Ref = UTestSavedThing::StaticClass()->GetDefaultObject();
  EXPECT_EQ(SaveText(Kinds, "Maybe"), R"({"IsSet":true,"Data":5})");
  EXPECT_EQ(SaveText(Kinds, "Mood"), "\"\"");
  EXPECT_EQ(SaveText(Kinds, "SaveClass"), "\"\"");
  EXPECT_EQ(SaveText(Kinds, "Instanced"), "{}");
  EXPECT_EQ(SaveText(Kinds, "Ref"), R"({"Path":"/Script/QDSaveLoadTests.Default__TestSavedThing"})");

  // An object the save does not own is referred to by its identity alone.
  UTestForeignSaveObject* Foreign = MakeSave<UTestForeignSaveObject>("Foreign");
  Kinds->Ref = Owned;
  EXPECT_EQ(SaveText(Kinds, "Ref", Foreign), R"({"ExternalObjectGuid":")" + OwnedGuid + "\"}");
  // Kinds still points at the object, but one marked as garbage counts as gone and is written as
  // the zero guid.
  Owned->MarkAsGarbage();
  EXPECT_EQ(SaveText(Kinds, "Ref"), "\"00000000000000000000000000000000\"");
}

// Saves an object through one save-load object, turns the document into text, parses it and loads
// it through another, so the reader knows nothing but what the text contains. The source values
// are chosen so that loss of precision, clamping or a skipped property would show.
TEST_F(PropertyJsonTest, AWholeObjectRoundTripsThroughTextAndLayouts) {
  UTestSavedThing* Owned = NewObject<UTestSavedThing>(World);
  // A derived class, so the record has to cover the properties of two class levels, each with its
  // own layout.
  UTestSaveKindsChild* Source = NewObject<UTestSaveKindsChild>(World);
  Source->ChildValue = 11;
  Source->bFlag = true;
  Source->I64 = -9007199254740993;
  // One below the maximum, so a value clamped to the limit would not pass as correct.
  Source->U64 = std::numeric_limits<uint64>::max() - 1;
  Source->F = 2.5f;
  Source->D = -1e-300;
  Source->Mood = ETestSaveMood::Sleepy;
  Source->MoodByte = ETestSaveMood::Angry;
  // The two escaped bytes are one character in UTF-8, which has to survive writing and parsing.
  Source->Str = "Skarn \xC3\xBC";
  Source->Name = "Name_3";
  Source->Text = FText::FromString("t");
  Source->Inner = {7, "label", 0.75f};
  Source->Ints = {5, 6, 7};
  Source->Tags = {"x", "y"};
  Source->Counts = {{"a", 1}, {"b", 2}};
  Source->Maybe = 9;
  Source->Soft = TSoftObjectPtr<UObject>(FSoftObjectPath("/Game/A.A"));
  Source->SaveClass = UTestSnapshotSaveObject::StaticClass();
  Source->Ref = Owned;
  Source->WeakRef = Owned;
  Source->Instanced = FInstancedStruct::Make(FTestSaveDerived{});
  Source->Instanced.GetMutablePtr<FTestSaveDerived>()->Extra = 8;
  Source->Instanced.GetMutablePtr<FTestSaveDerived>()->Count = 3;
  Source->Fixed[0] = 4;
  Source->Fixed[1] = 5;
  Source->Fixed[2] = 6;
  Source->Evolving = {10, 20, 30.f, 40};
  // Neither this nor OldValue is zero in the source, so the zeros expected in the copy show that
  // they were not carried over.
  Source->NotSaved = 123;
  Source->OldValue = 321;

  // Written by one save-load object, read back by another through the document's layouts.
  auto Root = MakeShared<FJsonObject>();
  auto Record = MakeShared<FJsonObject>();
  // Root shares the record by pointer, so the fields written into it afterwards still become part
  // of the document.
  Root->SetObjectField("Record", Record);
  QD_JsonUtilities::SerializeTypeToJson(Source->GetClass(), Source, Record, Owner, CPF_SaveGame);
  // Written after the record, because saving the object adds layouts that SetUp did not register,
  // such as that of the derived class.
  FQD_StructLayoutManager::WriteStructLayouts(Owner->GetStructLayouts(), Root);
  FString Text;
  ASSERT_TRUE(FJsonSerializer::Serialize(Root, Text));

  TSharedPtr<FJsonObject> Parsed;
  ASSERT_TRUE(FJsonSerializer::Deserialize(Text, Parsed));
  UTestSaveObject* Reader = MakeSave("Reader");
  // The reader takes its layouts from the document before the record is loaded; without them no
  // slot could be matched to a property.
  ASSERT_TRUE(FQD_StructLayoutManager::ReadStructLayouts(Reader->GetStructLayouts(), Parsed));
  UTestSaveKindsChild* Copy = NewObject<UTestSaveKindsChild>(World);
  QD_JsonUtilities::SerializeTypeFromJson(Copy->GetClass(), Copy, Parsed->GetObjectField("Record"), Reader, CPF_SaveGame);

  EXPECT_EQ(Copy->ChildValue, 11);
  EXPECT_TRUE(Copy->bFlag);
  EXPECT_EQ(Copy->I64, -9007199254740993);
  EXPECT_EQ(Copy->U64, std::numeric_limits<uint64>::max() - 1);
  EXPECT_EQ(Copy->F, 2.5f);
  EXPECT_EQ(Copy->D, -1e-300);
  EXPECT_EQ(Copy->Mood, ETestSaveMood::Sleepy);
  EXPECT_EQ(Copy->MoodByte.GetValue(), ETestSaveMood::Angry);
  EXPECT_EQ(Copy->Str, Source->Str);
  EXPECT_EQ(Copy->Name, FName("Name_3"));
  EXPECT_EQ(Copy->Text.ToString(), "t");
  EXPECT_EQ(Copy->Inner.Count, 7);
  EXPECT_EQ(Copy->Inner.Ratio, 0.75f);
  EXPECT_EQ(Copy->Inner.Label, "") << "only SaveGame members of nested structs are saved";
  EXPECT_EQ(Copy->Ints, Source->Ints);
  EXPECT_EQ(Copy->Tags, Source->Tags);
  EXPECT_EQ(Copy->Counts, Source->Counts);
  EXPECT_EQ(Copy->Maybe, TOptional<int32>(9));
  EXPECT_EQ(Copy->Soft.ToString(), "/Game/A.A");
  EXPECT_EQ(Copy->SaveClass.Get(), UTestSnapshotSaveObject::StaticClass());
  EXPECT_EQ(Copy->Ref.Get(), Owned) << "references resolve through the identity registry";
  EXPECT_EQ(Copy->WeakRef.Get(), Owned);
  ASSERT_NE(Copy->Instanced.GetPtr<FTestSaveDerived>(), nullptr);
  EXPECT_EQ(Copy->Instanced.GetPtr<FTestSaveDerived>()->Extra, 8);
  EXPECT_EQ(Copy->Instanced.GetPtr<FTestSaveDerived>()->Count, 3);
  EXPECT_EQ(Copy->Fixed[0], 4);
  EXPECT_EQ(Copy->Fixed[1], 5);
  EXPECT_EQ(Copy->Fixed[2], 6);
  EXPECT_EQ(Copy->Evolving.B, 20);
  EXPECT_EQ(Copy->NotSaved, 0);
  EXPECT_EQ(Copy->OldValue, 0) << "deprecated properties are neither written nor read";
  EXPECT_FALSE(Text.Contains("OldValue"));
  EXPECT_FALSE(Text.Contains("NotSaved"));
  // Two containers deep, the inner elements have no entry of their own: saved lengths, default
  // elements.
  EXPECT_EQ(Copy->Nested.size(), 0u);
  Source->Nested = {{1}, {2, 3}};
  // This round trip stays in memory and uses Owner for both directions, without text or a second
  // reader.
  auto Record2 = MakeShared<FJsonObject>();
  QD_JsonUtilities::SerializeTypeToJson(Source->GetClass(), Source, Record2, Owner, CPF_SaveGame);
  QD_JsonUtilities::SerializeTypeFromJson(Copy->GetClass(), Copy, Record2, Owner, CPF_SaveGame);
  EXPECT_EQ(Copy->Nested, (TArray<TArray<int32>>{{0}, {0, 0}}));
}

// The cases run in order on the same object, so a case marked as unchanged relies on the one
// before it. Loading "letters" sets I32 to 0, and the next case loads true, which is not a number,
// and expects that 0 to remain. Inserting or moving a case can therefore change what its
// neighbours expect.
TEST_F(PropertyJsonTest, LoadingFollowsTheRulesOfEachKind) {
  struct FCase {
    const char* Property;
    const char* Json;
    std::function<void()> Check;
  };
  // Starting values that differ from what the first I32 and Mood cases expect, so those cannot
  // pass without loading anything.
  Kinds->I32 = 77;
  Kinds->Mood = ETestSaveMood::Angry;
  // Numbers going into integers are cut towards zero, so 2.9 gives 2 and -2.9 gives -2. The value
  // 1e30 stops at the signed 64-bit maximum, while -1 going into the unsigned type wraps to its
  // maximum. Enumerations given as numbers are cut the same way: 3.7 becomes 3, which is Angry.
  const FCase Cases[] = {
      {"I32", "2.9", [&] { EXPECT_EQ(Kinds->I32, 2); }},
      {"I32", "-2.9", [&] { EXPECT_EQ(Kinds->I32, -2); }},
      {"I32", "\"123\"", [&] { EXPECT_EQ(Kinds->I32, 123); }},
      {"I32", "\"letters\"", [&] { EXPECT_EQ(Kinds->I32, 0); }},
      {"I32", "true", [&] { EXPECT_EQ(Kinds->I32, 0) << "not a number: unchanged"; }},
      {"I64", "1e30", [&] { EXPECT_EQ(Kinds->I64, std::numeric_limits<int64>::max()); }},
      {"U64", "-1", [&] { EXPECT_EQ(Kinds->U64, std::numeric_limits<uint64>::max()); }},
      {"U8", "\"250\"", [&] { EXPECT_EQ(Kinds->U8, 250); }},
      {"F", "\"1.5\"", [&] { EXPECT_EQ(Kinds->F, 0.f) << "floats take numbers only"; }},
      {"D", "2.9", [&] { EXPECT_EQ(Kinds->D, 2.9); }},
      {"bFlag", "\"yes\"", [&] { EXPECT_TRUE(Kinds->bFlag); }},
      {"bFlag", "0", [&] { EXPECT_FALSE(Kinds->bFlag); }},
      // Enumerations load by name, whatever their numbers are now, and by authored name.
      {"Mood", "\"Sleepy\"", [&] { EXPECT_EQ(Kinds->Mood, ETestSaveMood::Sleepy); }},
      {"Mood", "\"Unknown\"", [&] { EXPECT_EQ(Kinds->Mood, ETestSaveMood::Sleepy) << "unchanged"; }},
      {"Mood", "\"Half Asleep\"", [&] { EXPECT_EQ(Kinds->Mood, ETestSaveMood::Sleepy); }},
      {"Mood", "3.7", [&] { EXPECT_EQ(Kinds->Mood, ETestSaveMood::Angry); }},
      {"MoodByte", "\"Sleepy\"", [&] { EXPECT_EQ(Kinds->MoodByte.GetValue(), ETestSaveMood::Sleepy); }},
      {"MoodByte", "3", [&] { EXPECT_EQ(Kinds->MoodByte.GetValue(), ETestSaveMood::Angry); }},
      {"Name", "\"Druvel\"", [&] { EXPECT_EQ(Kinds->Name, FName("druvel")); }},
      {"Ints", "[4,\"5\",6.5]", [&] { EXPECT_EQ(Kinds->Ints, (TArray<int32>{4, 5, 6})); }},
      {"Ints", "{}", [&] { EXPECT_EQ(Kinds->Ints, (TArray<int32>{4, 5, 6})) << "not an array: unchanged"; }},
      {"Tags", "[\"a\",\"a\",\"b\"]", [&] { EXPECT_EQ(Kinds->Tags, (TSet<FString>{"a", "b"})); }},
      // Non-objects are skipped, a missing key drops its entry, a missing value keeps its default.
      {"Counts", R"([{"Key":"k","Value":4},5,{"Value":6},{"Key":"m"}])",
       [&] { EXPECT_EQ(Kinds->Counts, (TMap<FString, int32>{{"k", 4}, {"m", 0}})); }},
      {"Maybe", R"({"IsSet":true,"Data":3})", [&] { EXPECT_EQ(Kinds->Maybe, TOptional<int32>(3)); }},
      {"Maybe", R"({"Data":4})", [&] { EXPECT_EQ(Kinds->Maybe, TOptional<int32>(3)) << "no IsSet: unchanged"; }},
      {"Maybe", R"({"IsSet":true})", [&] { EXPECT_FALSE(Kinds->Maybe.has_value()); }},
      // A class outside the property's meta class loads as none.
      {"SaveClass", "\"/Script/QDSaveLoadTests.TestSaveObject\"",
       [&] { EXPECT_EQ(Kinds->SaveClass.Get(), UTestSaveObject::StaticClass()); }},
      {"SaveClass", "\"/Script/QDSaveLoadTests.TestSavedThing\"", [&] { EXPECT_EQ(Kinds->SaveClass.Get(), nullptr); }},
      {"Ref", R"({"Path":"/Script/QDSaveLoadTests.Default__TestSavedThing"})",
       [&] { EXPECT_EQ(Kinds->Ref.Get(), UTestSavedThing::StaticClass()->GetDefaultObject()); }},
      {"Ref", "\"00000000000000000000000000000000\"", [&] { EXPECT_EQ(Kinds->Ref.Get(), nullptr); }},
      {"Soft", "\"/Game/Never/Loaded.Loaded\"", [&] { EXPECT_EQ(Kinds->Soft.ToString(), "/Game/Never/Loaded.Loaded"); }},
      {"Fixed", "5", [&] {
         EXPECT_EQ(Kinds->Fixed[0], 5) << "a single value (the earlier form) fills element 0";
         // The other elements are left alone, so element 1 still has its initial 0.
         EXPECT_EQ(Kinds->Fixed[1], 0);
       }},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(std::string(Case.Property) + " <- " + Case.Json);
    // The load reports success even where the input was ignored, so what really happened is left
    // to the check that follows.
    EXPECT_TRUE(Load(Case.Property, Case.Json));
    Case.Check();
  }
}

TEST_F(PropertyJsonTest, InstancedStructsOfUnknownTypesKeepTheirContent) {
  FLogCapture Log;
  // The property starts with a known struct and a count of 6, so a load that cleared or replaced
  // it before finding the type would be noticed.
  Kinds->Instanced = FInstancedStruct::Make(FTestSaveInner{6, "", 0.f});
  EXPECT_TRUE(Load("Instanced", R"({"Struct":"/Script/Gone.Missing","Data":[1]})"));
  // The type has to be kept as well as the value: the pointer is null when the instance holds a
  // different struct.
  ASSERT_NE(Kinds->Instanced.GetPtr<FTestSaveInner>(), nullptr);
  EXPECT_EQ(Kinds->Instanced.GetPtr<FTestSaveInner>()->Count, 6);
  EXPECT_TRUE(Log.Contains(
      "JsonToProperty: Could not find script struct at path '/Script/Gone.Missing' for property 'Instanced'."));
  EXPECT_TRUE(Load("Instanced", "{}"));
  EXPECT_EQ(Kinds->Instanced.GetPtr<FTestSaveInner>()->Count, 6) << "no type path: unchanged";
}

TEST_F(PropertyJsonTest, ExternalReferencesResolveOnlyToLiveObjectsOfTheirWorld) {
  UTestSavedThing* Thing = NewObject<UTestSavedThing>(World);
  const FString Guid = Subsystem()->FindOrAddGuidByObject(Thing).ToString();
  // Naming an object by ExternalObjectGuid makes the load look for one that already exists, and
  // the registry knows this one because its guid was just made.
  EXPECT_TRUE(Load("Ref", R"({"ExternalObjectGuid":")" + std::string(Guid) + "\"}"));
  EXPECT_EQ(Kinds->Ref.Get(), Thing);
  EXPECT_TRUE(Owner->GetOperationError().IsEmpty());

  // Of another world, or gone: the reference stays as it was and the load is failed.
  UWorld* Other = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, nullptr, "Other");
  // This object is alive and has a guid, so the world it belongs to is the one thing that can rule
  // it out.
  UTestSavedThing* Elsewhere = NewObject<UTestSavedThing>(Other);
  const FString OtherGuid = Subsystem()->FindOrAddGuidByObject(Elsewhere).ToString();
  // Load still returns true here; the failure is reported through the operation error of the
  // owning save-load object, which is where callers have to look for it.
  EXPECT_TRUE(Load("Ref", R"({"ExternalObjectGuid":")" + std::string(OtherGuid) + "\"}"));
  EXPECT_EQ(Kinds->Ref.Get(), Thing);
  EXPECT_EQ(Owner->GetOperationError(), "External saved reference is unavailable: Ref " + OtherGuid);
  Other->DestroyWorld();
}

// Values are found by name through the layouts stored with the document and not by their present
// position. The outer slot 0 is Evolving, and within it B is slot 0, A slot 1, Removed slot 2 and
// C slot 3. The data [20, 10, 555, 7] therefore gives B 20 and A 10, the 555 has no property to go
// to, and the 7 is refused because C is a float now.
TEST_F(PropertyJsonTest, OlderLayoutsLoadIntoChangedStructsByName) {
  FLogCapture Log;
  // Written when FTestEvolving had B, A, a property since removed, and C as an integer; "Added"
  // did not exist yet.
  const char* Document = R"({
    "Record": {"Data": [{"Data": [20, 10, 555, 7]}]},
    "StructLayouts": {
      "/Script/QDSaveLoadTests.TestSaveKinds": [{"Name": "Evolving", "Type": "StructProperty", "LocalPropertyIndex": 0}],
      "/Script/QDSaveLoadTests.TestEvolving": [
        {"Name": "B", "Type": "IntProperty", "LocalPropertyIndex": 0},
        {"Name": "A", "Type": "IntProperty", "LocalPropertyIndex": 1},
        {"Name": "Removed", "Type": "IntProperty", "LocalPropertyIndex": 2},
        {"Name": "C", "Type": "IntProperty", "LocalPropertyIndex": 3},
        7
      ]
    }
  })";
  TSharedPtr<FJsonObject> Root;
  ASSERT_TRUE(FJsonSerializer::Deserialize(Document, Root));
  UTestSaveObject* Reader = MakeSave("Reader");
  // The stray 7 in the list of properties is logged and passed over; the entries beside it are
  // still read and the result is true.
  ASSERT_TRUE(FQD_StructLayoutManager::ReadStructLayouts(Reader->GetStructLayouts(), Root));
  EXPECT_TRUE(Log.Contains("FQD_StructLayoutManager: Invalid property entry for struct '/Script/QDSaveLoadTests.TestEvolving'."));
  QD_JsonUtilities::SerializeTypeFromJson(UTestSaveKinds::StaticClass(), Kinds, Root->GetObjectField("Record"), Reader,
                                          CPF_SaveGame);
  EXPECT_EQ(Kinds->Evolving.A, 10) << "reordered properties load into the right fields";
  EXPECT_EQ(Kinds->Evolving.B, 20);
  // The 3 is the member's default; the saved value was 7.
  EXPECT_EQ(Kinds->Evolving.C, 3.f) << "an integer is not loaded into a float";
  EXPECT_EQ(Kinds->Evolving.Added, 99) << "a property added since keeps its default";

  EXPECT_TRUE(QD_JsonUtilities::IsCompatibleProperty("IntProperty", FIntProperty::StaticClass()));
  // The saved type comes first and the present one second. A class property is a special kind of
  // object property, so it fits where an object is expected, but an object property does not fit
  // where a class is required.
  EXPECT_TRUE(QD_JsonUtilities::IsCompatibleProperty("ClassProperty", FObjectProperty::StaticClass()));
  EXPECT_FALSE(QD_JsonUtilities::IsCompatibleProperty("ObjectProperty", FClassProperty::StaticClass()));
  EXPECT_FALSE(QD_JsonUtilities::IsCompatibleProperty("IntProperty", FFloatProperty::StaticClass()));
  // A type name that no field class has is refused with a log message.
  EXPECT_FALSE(QD_JsonUtilities::IsCompatibleProperty("NoSuchProperty", FIntProperty::StaticClass()));
  EXPECT_TRUE(Log.Contains("IsCompatibleProperty: No field class found for name 'NoSuchProperty'."));

  // Without any layout nothing is matched and values stay.
  FQD_StructLayoutManager Empty;
  auto NoLayouts = MakeShared<FJsonObject>();
  // The missing field is reported by the result, unlike a single invalid entry, which still lets
  // the read succeed.
  EXPECT_FALSE(FQD_StructLayoutManager::ReadStructLayouts(Empty, NoLayouts));
  EXPECT_TRUE(Log.Contains("FQD_StructLayoutManager: 'StructLayouts' field missing from save data."));
}

TEST_F(PropertyJsonTest, LayoutsRegisterEachLevelOnceWithItsInnerProperties) {
  FQD_StructLayoutManager Table;
  FQD_StructLayoutManager::RegisterStructLayout(Table, UTestSaveKindsChild::StaticClass(), CPF_SaveGame);
  // Registering the derived class also registers its parents, so the later call for UTestSaveKinds
  // finds its level already there.
  const int32 Levels = Table.Num();
  FQD_StructLayoutManager::RegisterStructLayout(Table, UTestSaveKindsChild::StaticClass(), CPF_SaveGame);
  FQD_StructLayoutManager::RegisterStructLayout(Table, UTestSaveKinds::StaticClass(), CPF_SaveGame);
  EXPECT_EQ(Table.Num(), Levels) << "registering again adds nothing";

  // The path is in lower case on purpose: layouts are found without regard to case.
  const FQD_StructLayout* Parent = Table.FindLayout("/script/qdsaveloadtests.testsavekinds");
  ASSERT_NE(Parent, nullptr);
  const FQD_PropertyLayout* Counts = Parent->Find("Counts");
  // Inner properties are entered as the owner's name, a dot and their own name. For a map these
  // are the key, Counts_Key, and the value, which has the same name as the map.
  const FQD_PropertyLayout* Key = Parent->Find("Counts.Counts_Key");
  const FQD_PropertyLayout* Value = Parent->Find("Counts.Counts");
  ASSERT_TRUE(Counts && Key && Value);
  EXPECT_EQ(Counts->Type, FName("MapProperty"));
  EXPECT_EQ(Counts->LocalPropertyIndex, 17);
  EXPECT_EQ(Key->Type, FName("StrProperty"));
  // Inner entries count from 0 again within their container, key before value, independently of
  // the map's own index 17.
  EXPECT_EQ(Key->LocalPropertyIndex, 0);
  EXPECT_EQ(Value->LocalPropertyIndex, 1);
  EXPECT_EQ(Parent->Find("NotSaved"), nullptr);
  EXPECT_EQ(Parent->Find("OldValue"), nullptr);
  // Inner entries such as Counts.Counts_Key are in the table but are not part of this number. It
  // changes when UTestSaveKinds gains or loses a saved property.
  EXPECT_EQ(Parent->NumTopLevelEntries(), 27);

  // Levels without saved properties take no member and no slot.
  auto Root = MakeShared<FJsonObject>();
  FQD_StructLayoutManager::WriteStructLayouts(Table, Root);
  const TSharedPtr<FJsonObject> Written = Root->GetObjectField("StructLayouts");
  EXPECT_TRUE(Written->HasField("/Script/QDSaveLoadTests.TestSaveKindsChild"));
  EXPECT_FALSE(Written->HasField("/Script/CoreUObject.Object"));
}

TEST_F(PropertyJsonTest, EveryKindHasItsConverterOrTheTextFallback) {
  // Two kinds count as the same when they share both functions. The null checks keep two kinds
  // without a converter from passing as equal.
  const auto Same = [](const FProperty* A, const FProperty* B) {
    const FQD_JsonConverter* First = QD_JsonUtilities::FindConverter(A);
    const FQD_JsonConverter* Second = QD_JsonUtilities::FindConverter(B);
    return First && Second && First->Save == Second->Save && First->Load == Second->Load;
  };
  using QD::Reflection::MakeProperty;
  // UTestSaveKinds has no property of these two kinds, so they are made by hand; the unique
  // pointers own and release them.
  const std::unique_ptr<FProperty> SoftClass(MakeProperty<FSoftClassPath>(FName("SoftClass"), 0, CPF_SaveGame));
  const std::unique_ptr<FProperty> RawClass(MakeProperty<UClass*>(FName("RawClass"), 0, CPF_SaveGame));
  EXPECT_TRUE(Same(PropertyOf("U8"), PropertyOf("I32")));
  // A byte that holds an enumeration uses the same converter as plain numbers, whereas Mood, a
  // separate kind of property, has its own.
  EXPECT_TRUE(Same(PropertyOf("MoodByte"), PropertyOf("D")));
  EXPECT_TRUE(Same(SoftClass.get(), PropertyOf("Soft")));
  EXPECT_TRUE(Same(PropertyOf("WeakRef"), PropertyOf("Ref")));
  EXPECT_TRUE(Same(RawClass.get(), PropertyOf("SaveClass")));
  EXPECT_FALSE(Same(PropertyOf("SaveClass"), PropertyOf("Ref")));
  EXPECT_FALSE(Same(PropertyOf("Mood"), PropertyOf("MoodByte")));
  // A multicast delegate has no converter, which makes Event the property that exercises the text
  // fallback below.
  EXPECT_EQ(QD_JsonUtilities::FindConverter(PropertyOf("Event")), nullptr);
  for (const char* Name : {"bFlag", "Str", "Name", "Text", "Inner", "Ints", "Tags", "Counts", "Maybe", "Instanced"}) {
    EXPECT_NE(QD_JsonUtilities::FindConverter(PropertyOf(Name)), nullptr) << Name;
  }

  FLogCapture Log;
  // The fallback stores the property's own text form in a JSON string; a delegate without bindings
  // gives an empty pair of brackets.
  EXPECT_EQ(SaveText(Kinds, "Event"), "\"()\"");
  EXPECT_TRUE(Log.Contains("SavePropertyToJson: No JSON converter found for property 'Event' of type "
                           "'MulticastInlineDelegateProperty'. Falling back to default conversion."));
  EXPECT_TRUE(Load("Event", "\"()\""));
  EXPECT_TRUE(Log.Contains("LoadPropertyFromJson: No JSON converter found for property 'Event' of type "
                           "'MulticastInlineDelegateProperty'. Falling back to default conversion."));
}

TEST_F(PropertyJsonTest, RemovedElementsAndNeighbouringBitsAreNotDisturbed) {
  // Containers keep no holes for removed elements: only the elements in use are written, so
  // no slot is skipped and no warning is given.
  FLogCapture Log;
  Kinds->Tags = {"a", "b", "c"};
  // The middle element is removed, so a hole left in the storage would lie between two that must
  // be written side by side.
  Kinds->Tags.erase("b");
  Kinds->Counts = {{"k", 1}, {"j", 2}, {"m", 3}};
  Kinds->Counts.erase("j");
  EXPECT_EQ(SaveText(Kinds, "Tags"), R"(["a","c"])");
  EXPECT_EQ(SaveText(Kinds, "Counts"), R"([{"Key":"k","Value":1},{"Key":"m","Value":3}])");
  EXPECT_FALSE(Log.ContainsSubstring("Skipping element."));
  // Emptied first, so that the set compared below can come only from the loaded text.
  Kinds->Tags.clear();
  ASSERT_TRUE(Load("Tags", R"(["a","c"])"));
  EXPECT_EQ(Kinds->Tags, (TSet<FString>{"a", "c"}));

  // A bool that shares its byte with others sets and clears its own bit alone.
  QD::Reflection::TProperty<FBoolProperty, bool> Bit(FName("bBit"), 0, CPF_SaveGame);
  // The mask picks bit 2 of the byte; the other seven bits belong to neighbours and must survive a
  // load.
  Bit.FieldMask = 0x04;
  const FQD_JsonConverter* Converter = QD_JsonUtilities::FindConverter(&Bit);
  ASSERT_NE(Converter, nullptr);
  // 0xFB has every bit set except bit 2. A converter that looked at the whole byte would save
  // true, and one that wrote the whole byte would not end at 0xFF after loading true.
  uint8 Byte = 0xFB;
  EXPECT_EQ(ToText(Converter->Save(&Bit, &Byte, Owner, CPF_SaveGame)), "false");
  Converter->Load(&Bit, &Byte, Parse("true"), Owner, CPF_SaveGame);
  EXPECT_EQ(Byte, 0xFF);
  EXPECT_EQ(ToText(Converter->Save(&Bit, &Byte, Owner, CPF_SaveGame)), "true");
  // Starts at 0x05; clearing bit 2 must leave 0x01, where writing a plain false would leave 0.
  Byte = 0x04 | 0x01;
  Converter->Load(&Bit, &Byte, Parse("false"), Owner, CPF_SaveGame);
  EXPECT_EQ(Byte, 0x01);
}

// Clients learn of fast array changes through ids and keys on the items and the array, not by
// comparing values. Restored items must therefore be marked as changed, or connected clients might
// not receive them.
TEST_F(PropertyJsonTest, RestoredFastArrayItemsAreMarkedForReplication) {
  UTestFastArrayHolder* Source = NewObject<UTestFastArrayHolder>(World);
  Source->List.Items.resize(2);
  Source->List.Items[0].Value = 4;
  Source->List.Items[1].Value = 5;
  auto Record = MakeShared<FJsonObject>();
  QD_JsonUtilities::SerializeTypeToJson(Source->GetClass(), Source, Record, Owner, CPF_SaveGame);

  // The new holder starts with an empty list, so both the size and the ids seen below are the work
  // of the load.
  UTestFastArrayHolder* Restored = NewObject<UTestFastArrayHolder>(World);
  QD_JsonUtilities::SerializeTypeFromJson(Restored->GetClass(), Restored, Record, Owner, CPF_SaveGame);
  const TArray<FTestSavedItem>& Items = Restored->List.Items;
  ASSERT_EQ(Items.size(), 2u);
  EXPECT_EQ(Items[0].Value, 4);
  EXPECT_EQ(Items[1].Value, 5);
  // Ids are handed out in order from 1 as the items are marked, so two items end at 2, the same
  // number the counter shows below.
  EXPECT_EQ(Items[0].ReplicationID, 1);
  EXPECT_EQ(Items[1].ReplicationID, 2);
  // An unmarked item's key is -1, so marking it once gives 0; a higher value would mean that it
  // was marked more than once.
  EXPECT_EQ(Items[0].ReplicationKey, 0) << "moved on once from none";
  EXPECT_EQ(Restored->List.GetIDCounter(), 2);
  EXPECT_NE(Restored->List.GetArrayReplicationKey(), 0) << "the array is dirty";
}
