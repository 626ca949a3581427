// The save document: its text form, its reserved members, the own record, and how a save
// written to disk reads back.

#include <cmath>
#include <limits>

#include "Object/Reflection.h"
#include "QD_LevelSaveLoadObject.h"
#include "SaveLoadTestTypes.h"
#include "SaveSettingsTestUtil.h"
#include "World/Actor.h"
#include "World/Level.h"
#include "World/LevelStreaming.h"
#include "World/SceneComponent.h"

namespace {
struct FTestWorkedStruct {
  QD_STRUCT(FTestWorkedStruct)
  float Value = 0.5f;  // SaveGame
  // Registered without CPF_SaveGame, so it must appear neither in the written data nor in the
  // struct's layout.
  int32 Unsaved = 0;
};

// Has no saved properties, so its record carries no "Data" member and its class gets no entry in
// the layouts.
class UTestWorkedComponent : public USceneComponent {
  QD_CLASS(UTestWorkedComponent, USceneComponent)
};

// A spawned actor with one component, two saved properties of its own (an integer and a
// struct holding one saved float) and none in its base classes.
class ATestWorkedActor : public AActor {
  QD_CLASS(ATestWorkedActor, AActor)
  ATestWorkedActor() {
    // This subobject name is written to the file as the "Name" of the component's record.
    Root = CreateDefaultSubobject<UTestWorkedComponent>("Root");
    SetRootComponent(Root.Get());
  }
  TObjectPtr<UTestWorkedComponent> Root;
  int32 Count = 7;          // SaveGame
  FTestWorkedStruct Inner;  // SaveGame
};

// Gives the object a fixed identity in place of the one it has.
void FixGuid(UQD_SaveSubsystem* Registry, UObject* Object, const char* Guid) {
  // Unregister takes the current GUID along with the object. FindOrAddGuidByObject supplies it,
  // creating one if the object had none, so the fixed GUID can then be assigned.
  Registry->Unregister(Object, Registry->FindOrAddGuidByObject(Object));
  // A failed ASSERT leaves this helper only; the calling test carries on, and its text comparison
  // then fails as well.
  ASSERT_EQ(Registry->AssignGuid(Object, FGuid(Guid)), FGuid(Guid));
}
}  // namespace

QD_IMPLEMENT_STRUCT(FTestWorkedStruct, QDSaveLoadTests) {
  QD_PROPERTY(R, Value, CPF_SaveGame);
  QD_PROPERTY(R, Unsaved);
}
QD_IMPLEMENT_CLASS(UTestWorkedComponent, QDSaveLoadTests) {}
// Saved properties are numbered in this order, and one without CPF_SaveGame takes no number: Count
// gets index 0 and Inner index 1, although Root is registered first.
QD_IMPLEMENT_CLASS(ATestWorkedActor, QDSaveLoadTests) {
  QD_PROPERTY(R, Root);
  QD_PROPERTY(R, Count, CPF_SaveGame);
  QD_PROPERTY(R, Inner, CPF_SaveGame);
}

// Pins the file format to the last character. A change in member order, number format or
// whitespace fails here, even if saving and loading still agree with each other.
TEST_F(SaveLoadTest, TheWorkedExampleIsWrittenByteForByte) {
  // The last entry is the current version, so the file ends with "SaveSystemVersion":3.
  UQD_SaveSettings::Get()->SaveVersions = {{1, EQD_SaveVersionFlags::None},
                                           {2, EQD_SaveVersionFlags::None},
                                           {3, EQD_SaveVersionFlags::None}};
  SetClassesToSave({{ATestWorkedActor::StaticClass(), nullptr}, {UTestWorkedComponent::StaticClass(), nullptr}});
  bool bStreamed = false;
  // The last argument fixes the instance's level name. A generated name would make the expected
  // "ActorLevel" impossible to spell out.
  ULevelStreamingDynamic* Streaming = ULevelStreamingDynamic::LoadLevelInstance(
      World, "/Game/Maps/L1", FVector::ZeroVector, FRotator::ZeroRotator, bStreamed, "L1");
  ASSERT_TRUE(bStreamed);
  World->FlushLevelStreaming();
  ULevel* Level = Streaming->GetLoadedLevel();
  ASSERT_NE(Level, nullptr);
  FActorSpawnParameters Params;
  Params.OverrideLevel = Level;
  ATestWorkedActor* Actor = World->SpawnActor<ATestWorkedActor>(Params);
  ASSERT_NE(Actor, nullptr);
  Actor->SetActorLocationAndRotation(FVector(100, -20.5, 0), FRotator(10, 90, 5));
  // New GUIDs differ from run to run, so the three that reach the file are replaced by fixed ones
  // before saving. The actor's and component's serve as record keys, and the level's appears as
  // the actor's "Outer" and as "LevelGuid".
  FixGuid(Subsystem(), Actor, "0A0B0C0D00000001000000020000000F");
  FixGuid(Subsystem(), Actor->Root.Get(), "0A0B0C0D00000003000000040000000F");
  FixGuid(Subsystem(), Level, "0A0B0C0D00000005000000060000000F");
  // A single tick brings the world time to 1234.5, which a float holds exactly, so the text shows
  // no rounding digits.
  Engine->Tick(1234.5f);

  UQD_LevelSaveLoadObject* Save = MakeSave<UQD_LevelSaveLoadObject>("L1");
  Save->SetLevel(Level);
  Save->Save();
  ASSERT_TRUE(WaitForSave(Save));
  ASSERT_TRUE(Save->DidSaveSucceed()) << Save->GetOperationError();

  TArray<uint8> Bytes;
  // A slot is stored in a folder of its own name, as root/L1/L1.json.
  ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, SaveRoot() + "/L1/L1.json"));
  // Object records come first, then the save's own record under its slot name, the layouts and the
  // version. A value's position in "Data" is its "LocalPropertyIndex": in [7,{"Data":[0.5]}] index
  // 0 is Count and index 1 is Inner, whose nested "Data" follows the layout of its own struct.
  // "Transform" holds location, rotation and scale, separated by bars.
  EXPECT_EQ(std::string(Bytes.begin(), Bytes.end()),
            R"({"0A0B0C0D00000001000000020000000F":{"Type":4,"Path":"/Script/QDSaveLoadTests.TestWorkedActor",)"
            R"("Outer":"0A0B0C0D00000005000000060000000F","ActorLevel":"/Game/Maps/L1",)"
            R"("Transform":"100.000000,-20.500000,0.000000|10.000000,90.000000,5.000000|1.000000,1.000000,1.000000",)"
            R"("Components":["0A0B0C0D00000003000000040000000F"],"Data":[7,{"Data":[0.5]}]},)"
            R"("0A0B0C0D00000003000000040000000F":{"Type":8,"Path":"/Script/QDSaveLoadTests.TestWorkedComponent",)"
            R"("Outer":"0A0B0C0D00000001000000020000000F","Name":"Root"},)"
            R"("L1":{"LevelGuid":"0A0B0C0D00000005000000060000000F","WorldTimeSeconds":1234.5},)"
            R"("StructLayouts":{"/Script/QDSaveLoadTests.TestWorkedActor":[)"
            R"({"Name":"Count","Type":"IntProperty","LocalPropertyIndex":0},)"
            R"({"Name":"Inner","Type":"StructProperty","LocalPropertyIndex":1}],)"
            R"("/Script/QDSaveLoadTests.TestWorkedStruct":[)"
            R"({"Name":"Value","Type":"FloatProperty","LocalPropertyIndex":0}]},)"
            R"("SaveSystemVersion":3})");

  // The records read back as records, the reserved members do not.
  UQD_LevelSaveLoadObject* Loaded = MakeSave<UQD_LevelSaveLoadObject>("L1");
  ASSERT_TRUE(Loaded->LoadSlotFromDisk());
  TArray<FString> Records;
  for (const FJsonObject::FMember& Member : Loaded->GetRootObject()->GetMembers()) {
    // Of the five root members two pass; "L1", "StructLayouts" and "SaveSystemVersion" are
    // reserved names and not objects.
    if (Loaded->IsObjectRecordKey(Member.first, Member.second)) Records.push_back(Member.first);
  }
  EXPECT_EQ(Records, (TArray<FString>{"0A0B0C0D00000001000000020000000F", "0A0B0C0D00000003000000040000000F"}));
  EXPECT_FLOAT_EQ(Loaded->GetSavedWorldTime(), 1234.5f);
}

TEST_F(SaveLoadTest, ADocumentIsCondensedWithItsOwnRecordLayoutsAndVersion) {
  // Version numbers may have gaps: the last entry, 4, is written, not the number of entries.
  UQD_SaveSettings::Get()->SaveVersions = {{1, EQD_SaveVersionFlags::None}, {4, EQD_SaveVersionFlags::BreakingChange}};
  Engine->Tick(1234.5f);
  UTestSaveObject* Save = MakeSave("Slot1");
  Save->Score = 7;
  Save->Title = "t";
  // The text "dropped" belongs to an unsaved member. The entry is written as [1,0.5], and Ratio
  // has index 1 because the unsaved member is not counted.
  Save->Entries = {{1, "dropped", 0.5f}};
  Save->Save();
  ASSERT_TRUE(WaitForSave(Save));
  ASSERT_TRUE(Save->DidSaveSucceed()) << Save->GetOperationError();

  const FString Path = SaveRoot() + "/Slot1/Slot1.json";
  EXPECT_EQ(Save->GetSaveFilePath(), Path);
  TArray<uint8> Bytes;
  ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, Path));
  // Stops the test on a nearly empty file before Bytes[0] is read.
  ASSERT_GE(Bytes.size(), 3u);
  // 0xEF is the first byte of the UTF-8 byte-order mark.
  EXPECT_NE(Bytes[0], 0xEF) << "no byte-order mark";
  // "Entries.Entries" describes the element type of the array. It has an index 0 of its own and
  // does not use up a slot, so Ref, which is unset here but still written, follows Entries at
  // index 3.
  EXPECT_EQ(
      std::string(ReadFile(Path)),
      R"({"Slot1":{"Data":[7,"t",[{"Data":[1,0.5]}],"00000000000000000000000000000000"],"WorldTimeSeconds":1234.5},)"
      R"("StructLayouts":{"/Script/QDSaveLoadTests.TestSaveObject":[)"
      R"({"Name":"Score","Type":"IntProperty","LocalPropertyIndex":0},)"
      R"({"Name":"Title","Type":"StrProperty","LocalPropertyIndex":1},)"
      R"({"Name":"Entries","Type":"ArrayProperty","LocalPropertyIndex":2},)"
      R"({"Name":"Entries.Entries","Type":"StructProperty","LocalPropertyIndex":0},)"
      R"({"Name":"Ref","Type":"ObjectProperty","LocalPropertyIndex":3}],)"
      R"("/Script/QDSaveLoadTests.TestSaveInner":[)"
      R"({"Name":"Count","Type":"IntProperty","LocalPropertyIndex":0},)"
      R"({"Name":"Ratio","Type":"FloatProperty","LocalPropertyIndex":1}]},)"
      R"("SaveSystemVersion":4})");

  // A save-load object without saved properties writes an own record of the world time alone.
  UQD_SaveLoadObject* Plain = MakeSave<UQD_SaveLoadObject>("Plain");
  Plain->Save();
  ASSERT_TRUE(WaitForSave(Plain));
  // The layouts member is written even when it is empty.
  EXPECT_EQ(std::string(ReadFile(SaveRoot() + "/Plain/Plain.json")),
            R"({"Plain":{"WorldTimeSeconds":1234.5},"StructLayouts":{},"SaveSystemVersion":4})");
}

TEST_F(SaveLoadTest, SaveVersionsFollowTheOverride) {
  UQD_SaveSettings* Settings = UQD_SaveSettings::Get();
  IConsoleVariable* Override = IConsoleManager::Get().FindConsoleVariable("qd.SaveLoad.OverrideCurrentVersion");
  ASSERT_NE(Override, nullptr);
  // -1 means that no override is set. The same number is also the version reported while none is
  // configured.
  EXPECT_EQ(Override->GetInt(), -1);
  EXPECT_EQ(Settings->GetCurrentSaveVersion().Version, -1) << "no versions configured";

  Settings->SaveVersions = {{1, EQD_SaveVersionFlags::None}, {2, EQD_SaveVersionFlags::BreakingChange},
                            {3, EQD_SaveVersionFlags::None}};
  // An override counts only if it names a configured version. 2 and 1 select their own entries,
  // while 7 matches none and falls back to the last entry, 3, just as -1 does.
  const struct {
    int32 Override;
    int32 Expected;
  } Cases[] = {{-1, 3}, {2, 2}, {7, 3}, {1, 1}};
  for (const auto& Case : Cases) {
    Override->Set(Case.Override);
    EXPECT_EQ(Settings->GetCurrentSaveVersion().Version, Case.Expected) << Case.Override;
  }
  Override->Set(2);
  // The override selects the whole entry, flags included, and not just the number.
  EXPECT_EQ(Settings->GetCurrentSaveVersion().Flags, EQD_SaveVersionFlags::BreakingChange);

  UQD_SaveLoadObject* Save = MakeSave<UQD_SaveLoadObject>("Versioned");
  Save->Save();
  ASSERT_TRUE(WaitForSave(Save));
  int32 Written = 0;
  EXPECT_TRUE(ReadJson(Save->GetSaveFilePath())->TryGetNumberField("SaveSystemVersion", Written));
  // The file carries the overridden version 2, not the newest one, 3.
  EXPECT_EQ(Written, 2);
}

TEST_F(SaveLoadTest, ASaveReadsBackWithTheSameValuesAndIdentities) {
  UTestSavedThing* Thing = NewObject<UTestSavedThing>(World);
  Thing->AddToRoot();  // held by a local across frames; goes with the world
  const FGuid ThingGuid = Subsystem()->FindOrAddGuidByObject(Thing);
  Engine->Tick(2.f);

  UTestSaveObject* Save = MakeSave("World1");
  Save->Score = 42;
  // The title ends in a character of three UTF-8 bytes, so the round trip also covers text beyond
  // ASCII.
  Save->Title = "Skarnvik \xE2\x9C\x93";
  // The middle member is not saved. Leaving it empty keeps the comparison of whole entries after
  // the load from depending on it.
  Save->Entries = {{1, "", 0.25f}, {2, "", -1.5f}};
  Save->Ref = Thing;
  Save->Save();
  ASSERT_TRUE(WaitForSave(Save));
  ASSERT_TRUE(Save->DidSaveSucceed());
  // The reference is stored as the GUID of its object, which is how the load finds the same object
  // again.
  EXPECT_TRUE(ReadFile(Save->GetSaveFilePath()).Contains("\"" + ThingGuid.ToString() + "\""));

  UTestSaveObject* Loaded = MakeSave("World1");
  // Capturing starts after the save, so the lines checked below come from the loads.
  FLogCapture Log;
  Loaded->Load();
  // Load has finished when it returns; unlike Save, it needs no waiting.
  EXPECT_TRUE(Loaded->HasLoadCompleted());
  ASSERT_TRUE(Loaded->DidLoadSucceed()) << Loaded->GetLoadError();
  EXPECT_EQ(Loaded->Score, 42);
  EXPECT_EQ(Loaded->Title, Save->Title);
  EXPECT_EQ(Loaded->Entries, Save->Entries);
  EXPECT_EQ(Loaded->Ref.Get(), Thing);
  EXPECT_EQ(Subsystem()->FindOrAddGuidByObject(Thing), ThingGuid);
  EXPECT_FLOAT_EQ(Loaded->GetSavedWorldTime(), 2.f);
  // Three is the number of root members in a document without object records: the own record, the
  // layouts and the version.
  EXPECT_TRUE(Log.Contains("Successfully loaded save file " + Save->GetSaveFilePath() + " with 3 objects"));
  EXPECT_TRUE(Log.ContainsSubstring("Loaded World1 with 3 objects in "));

  // A document already in memory is not read again.
  ASSERT_TRUE(IFileManager::Get().Delete(Save->GetSaveFilePath()));
  // With the file gone, a second read would fail. The load succeeds from memory and leaves Score
  // at 0 instead of bringing 42 back, as it does not apply the own record again.
  Loaded->Score = 0;
  Loaded->Load();
  EXPECT_TRUE(Loaded->DidLoadSucceed());
  EXPECT_EQ(Loaded->Score, 0) << "the own record is read from disk only";
}

TEST_F(SaveLoadTest, ReservedRootMembersAreToldApartFromRecordsIgnoringCase) {
  UTestSaveObject* Save = MakeSave("Slot1");
  const FString Guid = FGuid::NewGuid().ToString();
  const auto Object = MakeShared<FJsonValueObject>(MakeShared<FJsonObject>());
  const auto Number = MakeShared<FJsonValueNumber>(1);
  // A key can be a record, a reserved member or malformed. Only a malformed one is warned about,
  // so reserved names have both flags false.
  const struct {
    FString Key;
    TSharedPtr<FJsonValue> Value;
    bool bRecord;
    bool bWarned;
  } Cases[] = {
      {Guid, Object, true, false},
      {Guid.ToLower(), Object, true, false},
      {FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphensInBraces), Object, true, false},
      {"slot1", Object, false, false},
      {"savesystemversion", Number, false, false},
      {"STRUCTLAYOUTS", Object, false, false},
      {"00000000000000000000000000000000", Object, false, true},
      {Guid, Number, false, true},
      {"NotAGuid", Object, false, true},
  };
  for (const auto& Case : Cases) {
    // A fresh capture for each case keeps a warning from one key from counting for the next.
    FLogCapture Log;
    // A record needs both a valid GUID as key and an object as value: the same GUID passes with
    // Object and is refused with Number. Letter case does not matter, so "slot1" is still the own
    // record of Slot1.
    EXPECT_EQ(Save->IsObjectRecordKey(Case.Key, Case.Value), Case.bRecord) << Case.Key;
    EXPECT_EQ(Log.Contains("Skipping malformed saved object '" + Case.Key + "' in " + Save->GetSaveFilePath() +
                           "; expected a valid GUID and JSON object."),
              Case.bWarned)
        << Case.Key;
  }
}

TEST_F(SaveLoadTest, DocumentsThatDoNotReadFailTheLoad) {
  UTestSaveObject* Save = MakeSave("Broken");
  Save->Score = 5;
  const FString Path = Save->GetSaveFilePath();
  struct FCase {
    const char* Content;  // none: no file
    const char* Warning;
  };
  // The case without a file must come first, because the later ones leave a file at the same path.
  // "[1,2]" is valid JSON, but its root is an array and a save needs an object.
  const FCase Cases[] = {
      {nullptr, "Failed to load save file "},
      {"{\"Broken\":", "Failed to deserialize save file "},
      {"[1,2]", "Failed to deserialize save file "},
  };
  for (const FCase& Case : Cases) {
    if (Case.Content) WriteFile(Path, Case.Content);
    FLogCapture Log;
    // One save object serves all cases. A failed load must leave no document in memory, or the
    // next call would not read the new file.
    Save->Load();
    EXPECT_TRUE(Save->HasLoadCompleted());
    EXPECT_FALSE(Save->DidLoadSucceed());
    // The error is the same for a missing and an unreadable file; the logged warning tells them
    // apart.
    EXPECT_EQ(Save->GetOperationError(), "Could not read save: " + Path);
    EXPECT_TRUE(Log.Contains(FString(Case.Warning) + Path));
    EXPECT_TRUE(Log.Contains("Load failed: " + Path + ": Could not read save: " + Path));
  }

  // Without layouts nothing can be matched: the saved values stay as they are, and the load
  // still succeeds.
  WriteFile(Path, R"({"Broken":{"Data":[9]},"SaveSystemVersion":1})");
  FLogCapture Log;
  Save->Load();
  EXPECT_TRUE(Save->DidLoadSucceed());
  // The file holds 9, but without a layout nothing says which property index 0 was, so Score keeps
  // its 5.
  EXPECT_EQ(Save->Score, 5);
  EXPECT_TRUE(Log.Contains("FQD_StructLayoutManager: 'StructLayouts' field missing from save data."));
}

TEST_F(SaveLoadTest, ADocumentThatCannotBeWrittenAsJsonIsNotQueued) {
  UTestSaveObject* Save = MakeSave("NaN");
  // JSON has no notation for NaN, so turning the document into text fails before anything can be
  // written.
  Save->Entries = {{1, "", std::numeric_limits<float>::quiet_NaN()}};
  FLogCapture Log;
  Save->Save();
  // The save has to complete even though no write was queued, or waiting for it would never
  // succeed.
  ASSERT_TRUE(WaitForSave(Save));
  EXPECT_FALSE(Save->DidSaveSucceed());
  // The stored result and the future must report the same error, as callers may use either.
  EXPECT_EQ(Save->GetLastSaveResult(), (FQD_SaveResult{false, "Failed to serialize save data to string."}));
  EXPECT_EQ(Save->GetLastSaveFuture().Get().Error, "Failed to serialize save data to string.");
  // The document that could not be written is not kept as save data.
  EXPECT_FALSE(Save->HasSaveData());
  EXPECT_TRUE(Log.ContainsSubstring("Save capture failed: "));
}

TEST_F(SaveLoadTest, LayoutsOfAnEarlierLoadAreNotWrittenAgain) {
  // A document written when TestSaveObject's first slots were Title and Score.
  UTestSaveObject* Save = MakeSave("Old");
  // Here Title has index 0 and Score index 1, the reverse of the class today. Values are matched
  // by property name through the file's layout, so "old" must reach Title and 3 must reach Score.
  WriteFile(Save->GetSaveFilePath(), R"({"Old":{"Data":["old",3]},"StructLayouts":{)"
                                     R"("/Script/QDSaveLoadTests.TestSaveObject":[)"
                                     R"({"Name":"Title","Type":"StrProperty","LocalPropertyIndex":0},)"
                                     R"({"Name":"Score","Type":"IntProperty","LocalPropertyIndex":1}]},)"
                                     R"("SaveSystemVersion":-1})");
  Save->Load();
  ASSERT_TRUE(Save->DidLoadSucceed());
  EXPECT_EQ(Save->Title, "old");
  EXPECT_EQ(Save->Score, 3);

  // Saving now writes the data in today's order, Score first. If the loaded layout were written
  // along with it, the next load would look for Title at index 0, where Score is.
  Save->Save();
  ASSERT_TRUE(WaitForSave(Save));
  UTestSaveObject* Again = MakeSave("Old");
  Again->Load();
  ASSERT_TRUE(Again->DidLoadSucceed());
  EXPECT_EQ(Again->Title, "old");
  EXPECT_EQ(Again->Score, 3);
  EXPECT_TRUE(ReadFile(Save->GetSaveFilePath()).Contains(R"({"Name":"Score","Type":"IntProperty","LocalPropertyIndex":0})"));
}

TEST_F(SaveLoadTest, ADocumentFullOfJunkIsRefusedWithOneSummary) {
  UTestSaveObject* Save = MakeSave("Junk");
  Save->Score = 4;
  Save->Save();
  ASSERT_TRUE(WaitForSave(Save));
  // Starts from a file the system wrote itself, so that the added members are the one thing wrong
  // with it.
  FString Text = ReadFile(Save->GetSaveFilePath());
  ASSERT_TRUE(Text.EndsWith("}"));
  // Removes the closing brace of the root object so that more members can follow; it is put back
  // when the file is written.
  Text.pop_back();
  constexpr int32 JunkCount = 300000;
  // Appends members such as ,"Junk0":0 whose key is no GUID and whose value is no object.
  for (int32 I = 0; I < JunkCount; ++I) Text += ",\"Junk" + FString::FromInt(I) + "\":" + FString::FromInt(I);
  WriteFile(Save->GetSaveFilePath(), Text + "}");

  FLogCapture Log;
  UTestSaveObject* Loaded = MakeSave("Junk");
  Loaded->Load();
  // Malformed members are skipped and do not fail the load; the own record beside them is still
  // applied.
  EXPECT_TRUE(Loaded->DidLoadSucceed()) << Loaded->GetOperationError();
  EXPECT_EQ(Loaded->Score, 4);
  // The summary gives the exact number skipped, so the reserved members must not be counted among
  // them.
  EXPECT_TRUE(Log.Contains(FString::Printf("Skipped %d malformed saved objects in %s; expected a valid GUID and JSON object.",
                                           JunkCount, *Save->GetSaveFilePath())));
  EXPECT_FALSE(Log.ContainsSubstring("Skipping malformed saved object")) << "one summary, not a warning per member";
}
