// A damaged or crafted world document: each bad record is reported and skipped, and the rest of
// the document still restores.

#include "Object/Reflection.h"
#include "QD_ActorSaveLoadObject.h"
#include "QD_LocalPlayerSaveLoadObject.h"
#include "QD_SaveTypes.h"
#include "SaveWorldTestTypes.h"
#include "World/EngineSubsystem.h"
#include "World/LocalPlayer.h"

// Saved classes that a damaged document can name but the running game cannot match.
class UTestOtherGameInstance : public UGameInstance {
  // Being listed in the fixture's settings, this class passes the saved-class check, so a record
  // of it gets as far as the comparison with the running game instance, which is of another class.
  QD_CLASS(UTestOtherGameInstance, UGameInstance)
};
// ShouldCreateSubsystem returns false, so the engine never makes an instance. A record of this
// class therefore names a known, saved class for which there is no live object to restore into.
class UTestDeclinedEngineSubsystem : public UEngineSubsystem {
  QD_CLASS(UTestDeclinedEngineSubsystem, UEngineSubsystem)
  bool ShouldCreateSubsystem(UObject*) const override { return false; }
};
class UTestAbstractGadget : public UObject {
  QD_CLASS(UTestAbstractGadget, UObject)
};
QD_IMPLEMENT_CLASS(UTestOtherGameInstance, QDSaveLoadDamageTests) {}
QD_IMPLEMENT_CLASS(UTestDeclinedEngineSubsystem, QDSaveLoadDamageTests) {}
// CLASS_Abstract is what makes the class impossible to instantiate; the flag is set here because
// the C++ class itself has no pure virtual method.
QD_IMPLEMENT_CLASS(UTestAbstractGadget, QDSaveLoadDamageTests) { R.ClassFlags(CLASS_Abstract); }

namespace {
// Makes a deep copy by writing the record to text and parsing it back. Copying the shared pointer
// would only share the same JSON object, and an edit for one case would then show up in the
// original and in every later case.
TSharedPtr<FJsonObject> CopyRecord(const TSharedPtr<FJsonObject>& Record) {
  FString Text;
  FJsonSerializer::Serialize(Record, Text);
  TSharedPtr<FJsonObject> Copy;
  FJsonSerializer::Deserialize(Text, Copy);
  return Copy;
}
}  // namespace

// SetUp saves a small healthy world and keeps its file as Document. A test then edits Document and
// calls LoadEdited, which loads it into a rebuilt world. Objects are looked up afterwards by GUID,
// since the actors of the first world are gone by then and only the identities carry over.
class DamagedSaveRestoreTest : public SaveWorldTest {
 protected:
  void SetUp() override {
    SaveWorldTest::SetUp();
    // Each class that a crafted record is meant to get through with must be listed here. A class
    // missing from this list is refused earlier with "Saved class is unavailable.", and the check
    // that a case aims at would never be reached.
    SaveClasses({{ATestWorldActor::StaticClass(), nullptr},
                 {UTestWorldStats::StaticClass(), nullptr},
                 {UTestWorldGadget::StaticClass(), nullptr},
                 {ATestBareActor::StaticClass(), nullptr},
                 {UTestOtherGameInstance::StaticClass(), nullptr},
                 {UTestDeclinedEngineSubsystem::StaticClass(), nullptr},
                 {UTestAbstractGadget::StaticClass(), nullptr},
                 {ULocalPlayer::StaticClass(), nullptr}});
    MakeWorld();
    Spawned = World->SpawnActor<ATestWorldActor>(FVector(1, 2, 3), FRotator::ZeroRotator);
    // The scores 8 and 3 differ so that a mix-up between the spawned and the placed actor shows.
    // They are the values the tests expect to find again after loading a damaged document.
    Spawned->Score = 8;
    Placed("PlacedA")->Score = 3;
    // The document keys its records by these GUIDs, so they serve twice: to find the record to
    // damage and to find the restored object after the load.
    SpawnedGuid = GuidOf(Spawned);
    PlacedAGuid = GuidOf(Placed("PlacedA"));
    PlacedStatsGuid = GuidOf(Placed("PlacedA")->Stats.Get());
    UQD_LevelSaveLoadObject* Save = MakeWorldSave();
    // A failed ASSERT leaves SetUp at once, and the test framework then skips the test body, so no
    // test runs on a missing document.
    ASSERT_TRUE(SaveAndWait(Save));
    Path = Save->GetSaveFilePath();
    Document = ReadDocument(Path);
    ASSERT_TRUE(Document);
  }

  // Writes the edited document, loads it into a fresh world and returns the load's save object.
  UQD_LevelSaveLoadObject* LoadEdited() {
    // The file has to be replaced before the load starts, because Load reads from disk and not
    // from Document.
    WriteDocument(Path, Document);
    DestroyWorld();
    MakeWorld();
    UQD_LevelSaveLoadObject* Load = MakeWorldSave();
    // Clearing the log just before the load means that a message found later comes from this load
    // and not from the save or the rebuilding of the world.
    Log.Clear();
    Load->Load();
    return Load;
  }

  // Points into the world built by SetUp, so it must not be used after LoadEdited or DestroyWorld;
  // look up SpawnedGuid instead.
  ATestWorldActor* Spawned = nullptr;
  FGuid SpawnedGuid, PlacedAGuid, PlacedStatsGuid;
  FString Path;
  TSharedPtr<FJsonObject> Document;
};

TEST_F(DamagedSaveRestoreTest, BadRecordsAreReportedAndTheRestStillRestores) {
  // Kept untouched as the starting point of each case, because Document is edited and replaced
  // inside the loop.
  const TSharedPtr<FJsonObject> Original = CopyRecord(Document);
  struct FCase {
    const char* What;
    // Edits the document in place. The lambda returns void, which lets it use ASSERT macros.
    std::function<void(FJsonObject&)> Damage;
    FString Failure;  // the load's failure text; empty: the load succeeds
    // A format string whose %s is filled with the path of the restored spawned actor, which is
    // known only after the load. When empty, the log is not checked.
    FString Warning;
  };
  const TArray<FCase> Cases = {
      {"a placed actor of a level that is not loaded",
       [&](FJsonObject& Doc) {
         // The ghost is a copy of a valid placed-actor record, so its level is what gets it
         // refused. It goes in under a new GUID and leaves the real record of PlacedA in place.
         TSharedPtr<FJsonObject> Ghost = CopyRecord(Doc.GetObjectField(PlacedAGuid.ToString()));
         Ghost->SetStringField("Name", "Ghost");
         Ghost->SetStringField("ActorLevel", "/Game/Maps/Elsewhere");
         // Without this the ghost would also list the components of PlacedA, and a second
         // complaint about them could hide the one under test.
         Ghost->RemoveField("Components");
         Doc.SetObjectField(FGuid::NewGuid().ToString(), Ghost);
       },
       "Saved actor level is not loaded: Ghost", ""},
      {"a component of another actor listed among an actor's components",
       [&](FJsonObject& Doc) {
         TSharedPtr<FJsonObject> Record = Doc.GetObjectField(SpawnedGuid.ToString());
         const FJsonValueList* Components = nullptr;
         ASSERT_TRUE(Record->TryGetArrayField("Components", Components));
         // TryGetArrayField only gives a pointer to the const list inside the record, so the list
         // is copied, extended and then set back as a whole.
         FJsonValueList Listed = *Components;
         // This component has a valid record of its own with PlacedA as its outer. Listing it
         // under the spawned actor as well makes the two records contradict each other.
         Listed.push_back(MakeShared<FJsonValueString>(PlacedStatsGuid.ToString()));
         Record->SetArrayField("Components", Listed);
       },
       "Saved component belongs to a different actor: " + PlacedStatsGuid.ToString(), ""},
      {"a component the actor no longer has",
       [&](FJsonObject& Doc) {
         // The outer is the spawned actor, which does exist, but that actor has no component
         // called C. This counts as a changed class and not as a broken document: it is logged and
         // the load still succeeds.
         auto Missing = MakeShared<FJsonObject>();
         Missing->SetIntegerField("Type", ToMask(EQD_ObjectFlag::Component));
         Missing->SetStringField("Path", UTestWorldStats::StaticClass()->GetPathName());
         Missing->SetStringField("Outer", SpawnedGuid.ToString());
         Missing->SetStringField("Name", "C");
         Doc.SetObjectField(FGuid::NewGuid().ToString(), Missing);
       },
       "", "Skipping missing or changed saved component C on %s."},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    // A fresh copy per case keeps the damage from adding up, so that each failure text belongs to
    // one kind of damage.
    Document = CopyRecord(Original);
    Case.Damage(*Document);
    UQD_LevelSaveLoadObject* Load = LoadEdited();
    EXPECT_EQ(Load->GetOperationError(), Case.Failure);
    auto* NewSpawned = Cast<ATestWorldActor>(ObjectOf(SpawnedGuid));
    // Ends the test when the actor is absent, since the lines below dereference it.
    ASSERT_NE(NewSpawned, nullptr);
    if (!Case.Warning.IsEmpty()) {
      EXPECT_TRUE(Log.Contains(FString::Printf(Case.Warning.c_str(), *NewSpawned->GetPathName())));
    }
    EXPECT_EQ(NewSpawned->Score, 8);
    EXPECT_EQ(Placed("PlacedA")->Score, 3);
    // In the second case this shows that the wrong listing did not move the component: its GUID
    // still leads to the Stats of PlacedA.
    EXPECT_EQ(Placed("PlacedA")->Stats.Get(), ObjectOf(PlacedStatsGuid));
  }
}

TEST_F(DamagedSaveRestoreTest, RecordsWhoseOuterOrOwnerIsNotSavedAreReported) {
  const TSharedPtr<FJsonObject> Original = CopyRecord(Document);
  // A GUID that no record uses. It is drawn once for the whole test because the expected warnings
  // quote it.
  const FString Nowhere = FGuid::NewGuid().ToString();
  // Adds a minimal record under a new GUID, with Nowhere as its outer. A null Name leaves the
  // field out, and the failure text then falls back to the class: the component is reported as
  // "C", the unnamed sub-object as "TestWorldGadget".
  const auto AddRecord = [&](FJsonObject& Doc, EQD_ObjectFlag Kind, UClass* Class, const char* Name) {
    auto Record = MakeShared<FJsonObject>();
    Record->SetIntegerField("Type", ToMask(Kind));
    Record->SetStringField("Path", Class->GetPathName());
    Record->SetStringField("Outer", Nowhere);
    if (Name) Record->SetStringField("Name", Name);
    Doc.SetObjectField(FGuid::NewGuid().ToString(), Record);
  };
  struct FCase {
    const char* What;
    std::function<void(FJsonObject&)> Damage;
    FString Failure;  // empty: the load succeeds
    // A function and not a string, because the owner case quotes the name of the restored actor,
    // which exists only once the load has run. A null function skips the log check.
    std::function<FString()> Warning;
  };
  const TArray<FCase> Cases = {
      {"a component whose actor is not saved",
       [&](FJsonObject& Doc) { AddRecord(Doc, EQD_ObjectFlag::Component, UTestWorldStats::StaticClass(), "C"); },
       "Saved component has no actor: C", nullptr},
      {"a sub-object whose outer is not saved",
       [&](FJsonObject& Doc) { AddRecord(Doc, EQD_ObjectFlag::Object, UTestWorldGadget::StaticClass(), nullptr); },
       "Saved object has a missing outer: TestWorldGadget",
       [&] {
         return "LoadObjectFromJson: Outer with GUID " + Nowhere + " not found for object of class TestWorldGadget.";
       }},
      {"an actor whose owner is not saved",
       [&](FJsonObject& Doc) { Doc.GetObjectField(SpawnedGuid.ToString())->SetStringField("Owner", Nowhere); },
       "",
       [&] {
         return "Failed to set owner for actor " + ObjectOf(SpawnedGuid)->GetName() + ". Owner with GUID " + Nowhere +
                " not found.";
       }},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    Document = CopyRecord(Original);
    Case.Damage(*Document);
    UQD_LevelSaveLoadObject* Load = LoadEdited();
    EXPECT_EQ(Load->GetOperationError(), Case.Failure);
    auto* NewSpawned = Cast<ATestWorldActor>(ObjectOf(SpawnedGuid));
    ASSERT_NE(NewSpawned, nullptr);
    if (Case.Warning) {
      EXPECT_TRUE(Log.Contains(Case.Warning())) << Case.Warning();
    }
    EXPECT_EQ(NewSpawned->Score, 8) << "the other records still restore";
    // Holds in all three cases: the actor was spawned without an owner, and the unknown owner of
    // the last case must leave it unset.
    EXPECT_EQ(NewSpawned->GetOwner(), nullptr);
  }
}

TEST_F(DamagedSaveRestoreTest, RecordsOfLiveObjectsAreNotCreatedAgain) {
  // Counts by IsA, so an extra actor made by the load would raise the number even if it had
  // another name or GUID.
  const auto CountActors = [&] {
    int32 Count = 0;
    for (AActor* Actor : World->PersistentLevel->GetLiveActors()) Count += Actor->IsA<ATestWorldActor>() ? 1 : 0;
    return Count;
  };
  const int32 Before = CountActors();
  // Both values are changed after the save, so the file and the live objects disagree. What is
  // found after the load tells which side won: 99 or the saved 8 for the score, 1 or the saved 100
  // for the health.
  Spawned->Score = 99;
  Spawned->Stats->Health = 1;

  // Loaded into the world it was saved from: every record finds its object under its GUID.
  UQD_LevelSaveLoadObject* Load = MakeWorldSave();
  // Calls Load directly because LoadEdited would destroy the world, and the records would then
  // find no live objects.
  Load->Load();
  ASSERT_TRUE(Load->DidLoadSucceed()) << Load->GetOperationError();
  EXPECT_EQ(CountActors(), Before);
  EXPECT_EQ(ObjectOf(SpawnedGuid), Spawned);
  EXPECT_EQ(Spawned->Score, 99) << "a live object other than a component is returned unchanged";
  EXPECT_EQ(Spawned->Stats->Health, 100) << "a live component gets its saved data";
}

TEST_F(DamagedSaveRestoreTest, ACraftedClassOrAssetPathLoadsNothingElse) {
  struct FCase {
    const char* What;
    FString Path;
    int32 Type;
  };
  // All three must end in the same refusal. The second pairs a listed actor class with the plain
  // object kind, so being listed is not enough: the kind has to suit the class too.
  const FCase Cases[] = {
      {"a class the settings do not save", AActor::StaticClass()->GetPathName(), ToMask(EQD_ObjectFlag::SpawnedActor)},
      {"a saved class behind another kind", ATestWorldActor::StaticClass()->GetPathName(), ToMask(EQD_ObjectFlag::Object)},
      {"a class that is not registered", "/Script/Nowhere.Evil", ToMask(EQD_ObjectFlag::SpawnedActor)},
  };
  TArray<FGuid> Crafted;
  for (const FCase& Case : Cases) {
    // Starting from the complete spawned record leaves level and transform valid, so the class
    // path or the kind is what decides the refusal.
    TSharedPtr<FJsonObject> Record = CopyRecord(Document->GetObjectField(SpawnedGuid.ToString()));
    Record->SetStringField("Path", Case.Path);
    Record->SetIntegerField("Type", Case.Type);
    Record->RemoveField("Components");
    Record->RemoveField("Data");
    Crafted.push_back(FGuid::NewGuid());
    Document->SetObjectField(Crafted.back().ToString(), Record);
  }
  // An asset reference that points out of the content folder.
  TSharedPtr<FJsonObject> SpawnedRecord = Document->GetObjectField(SpawnedGuid.ToString());
  const FJsonValueList* Data = nullptr;
  ASSERT_TRUE(SpawnedRecord->TryGetArrayField("Data", Data));
  // The values in Data go by position, in the order Score, Level, Gadget, Friend. Index 3 is
  // therefore the fourth value, and replacing it leaves the score at index 0 readable.
  FJsonValueList Values = *Data;
  auto Asset = MakeShared<FJsonObject>();
  // The path starts like a content path but climbs out of it with "..". The reference must come
  // back null while the actor itself is still restored.
  Asset->SetStringField("Path", "/Game/../../../../etc/passwd.passwd");
  Values[3] = MakeShared<FJsonValueObject>(Asset);  // Friend
  SpawnedRecord->SetArrayField("Data", Values);

  UQD_LevelSaveLoadObject* Load = LoadEdited();
  // One error text stands for the load although three records were refused. The loop below
  // therefore checks each crafted GUID separately.
  EXPECT_EQ(Load->GetOperationError(), "Saved class is unavailable.");
  for (int32 I = 0; I < 3; ++I) EXPECT_EQ(ObjectOf(Crafted[static_cast<std::size_t>(I)]), nullptr) << Cases[I].What;
  int32 Actors = 0;
  for (AActor* Actor : World->PersistentLevel->GetLiveActors()) {
    // Compares the exact class, since IsA would also count the test actors, which derive from
    // AActor. This catches a plain actor spawned for the first case even if it was not registered
    // under the crafted GUID.
    if (Actor->GetClass() == AActor::StaticClass()) ++Actors;
  }
  EXPECT_EQ(Actors, 0);
  auto* NewSpawned = Cast<ATestWorldActor>(ObjectOf(SpawnedGuid));
  ASSERT_NE(NewSpawned, nullptr);
  EXPECT_EQ(NewSpawned->Friend.Get(), nullptr);
  EXPECT_EQ(NewSpawned->Score, 8);
}

TEST_F(DamagedSaveRestoreTest, EveryRefusedRecordIsReportedWithItsText) {
  const TSharedPtr<FJsonObject> Original = CopyRecord(Document);
  // Both are set anew in each round of the loop. The case lambdas capture them by reference and so
  // see the world and the actor of the current round.
  UWorld* Elsewhere = nullptr;
  ATestWorldActor* Foreign = nullptr;
  // An empty Outer or a null Name leaves that field out of the record, as for the game instance
  // and the subsystem, which are saved here without an outer.
  const auto AddRecord = [](FJsonObject& Doc, EQD_ObjectFlag Kind, UClass* Class, const FString& Outer,
                            const char* Name) {
    auto Record = MakeShared<FJsonObject>();
    Record->SetIntegerField("Type", ToMask(Kind));
    Record->SetStringField("Path", Class->GetPathName());
    if (!Outer.IsEmpty()) Record->SetStringField("Outer", Outer);
    if (Name) Record->SetStringField("Name", Name);
    Doc.SetObjectField(FGuid::NewGuid().ToString(), Record);
    return Record;
  };
  // Keeps the level of PlacedA and changes only name and class. With the name "Nowhere" the level
  // holds no such actor; with "PlacedA" an actor is found, but its class is not the saved one.
  const auto PlacedCopy = [&](FJsonObject& Doc, const char* Name, UClass* Class) {
    TSharedPtr<FJsonObject> Record = CopyRecord(Doc.GetObjectField(PlacedAGuid.ToString()));
    Record->SetStringField("Name", Name);
    Record->SetStringField("Path", Class->GetPathName());
    Record->RemoveField("Components");
    Record->RemoveField("Data");
    Doc.SetObjectField(FGuid::NewGuid().ToString(), Record);
  };
  struct FCase {
    const char* What;
    std::function<void(FJsonObject&)> Damage;
    // Evaluated after the load, because some texts quote path names of actors that are made anew
    // in each round.
    std::function<FString()> Failure;
  };
  const TArray<FCase> Cases = {
      {"a placed actor that is not in its level",
       [&](FJsonObject& Doc) { PlacedCopy(Doc, "Nowhere", ATestWorldActor::StaticClass()); },
       [] { return FString("Could not restore actor: TestWorldActor"); }},
      {"a placed actor saved under another class",
       [&](FJsonObject& Doc) { PlacedCopy(Doc, "PlacedA", ATestBareActor::StaticClass()); },
       [&] { return "Saved actor identity does not match its level or class: " + Placed("PlacedA")->GetPathName(); }},
      {"a game instance of another class",
       [&](FJsonObject& Doc) { AddRecord(Doc, EQD_ObjectFlag::GameInstance, UTestOtherGameInstance::StaticClass(), "", nullptr); },
       [] { return FString("Current GameInstance does not match the saved class: TestOtherGameInstance"); }},
      {"an engine subsystem that does not exist",
       [&](FJsonObject& Doc) {
         AddRecord(Doc, EQD_ObjectFlag::EngineSubsystem, UTestDeclinedEngineSubsystem::StaticClass(), "", nullptr);
       },
       [] { return FString("Could not restore subsystem: TestDeclinedEngineSubsystem"); }},
      {"an object of a class that cannot be made",
       [&](FJsonObject& Doc) {
         AddRecord(Doc, EQD_ObjectFlag::Object, UTestAbstractGadget::StaticClass(), SpawnedGuid.ToString(), nullptr);
       },
       [] { return FString("Could not restore object: TestAbstractGadget"); }},
      {"a record of an actor of another world",
       [&](FJsonObject& Doc) {
         TSharedPtr<FJsonObject> Record = CopyRecord(Doc.GetObjectField(SpawnedGuid.ToString()));
         Record->RemoveField("Components");
         // The key is the GUID of a live actor in the other world. The lookup by GUID succeeds,
         // and the load has to notice that the object found is not part of the world being
         // restored.
         Doc.SetObjectField(GuidOf(Foreign).ToString(), Record);
       },
       [&] { return "Saved object belongs to another level: " + Foreign->GetPathName(); }},
  };
  // LoadEdited does not fit here. It writes the document before it rebuilds the world, while the
  // last case needs the GUID of Foreign, which must be alive when the damage is done. So the
  // worlds come first, then the damage, then the file.
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    Document = CopyRecord(Original);
    WriteDocument(Path, Document);
    DestroyWorld();
    // Removes the second world of the previous round, so that there is one foreign world at a
    // time.
    if (Elsewhere) Elsewhere->DestroyWorld(false);
    MakeWorld();
    Elsewhere = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, nullptr, "Elsewhere");
    Foreign = Elsewhere->SpawnActor<ATestWorldActor>();
    Case.Damage(*Document);
    WriteDocument(Path, Document);
    UQD_LevelSaveLoadObject* Load = MakeWorldSave();
    Log.Clear();
    Load->Load();
    EXPECT_EQ(Load->GetOperationError(), Case.Failure());
    auto* NewSpawned = Cast<ATestWorldActor>(ObjectOf(SpawnedGuid));
    ASSERT_NE(NewSpawned, nullptr);
    EXPECT_EQ(NewSpawned->Score, 8) << "the other records still restore";
  }
  if (Elsewhere) Elsewhere->DestroyWorld(false);
}

TEST_F(DamagedSaveRestoreTest, OtherKindsReportLostRecordsAndClasses) {
  // An actor save whose document lost every record, read by a save object of a new session.
  const auto MakeActorSave = [&] {
    // Each call gives a new save object with the same name and folder, so the second one reads the
    // file that the first one wrote.
    auto* Save = NewObject<UQD_ActorSaveLoadObject>(UQD_SaveSubsystem::Get());
    Save->Initialize(World, "Wolf", nullptr, "SpawnedActors");
    Save->SetAssignedActor(Spawned);
    return Save;
  };
  ASSERT_TRUE(SaveAndWait(MakeActorSave()));
  UQD_ActorSaveLoadObject* ActorSave = MakeActorSave();
  TSharedPtr<FJsonObject> ActorDoc = ReadDocument(ActorSave->GetSaveFilePath());
  // Records are the top-level fields whose key parses as a GUID; fields such as StructLayouts
  // stay. The keys are gathered first because removing fields while walking the members would
  // disturb the iteration.
  TArray<FString> Records;
  for (const auto& [Key, Value] : ActorDoc->GetMembers()) {
    if (FGuid::FromString(Key).IsValid()) Records.push_back(Key);
  }
  // Guards against an empty edit: with no record found, the document would be written back
  // unchanged.
  ASSERT_FALSE(Records.empty());
  for (const FString& Key : Records) ActorDoc->RemoveField(Key);
  WriteDocument(ActorSave->GetSaveFilePath(), ActorDoc);
  ActorSave->Load();
  const FString Missing = FString::Printf("Missing saved object record %s in %s",
                                          *FGuid().ToString(EGuidFormats::Digits), *ActorSave->GetSaveFilePath());
  EXPECT_EQ(ActorSave->GetOperationError(), Missing);
  // The same text has to appear in both places: as the error of the operation and, with a prefix,
  // in the log.
  EXPECT_TRUE(Log.Contains("LoadExistingObject: " + Missing));

  // Local-player documents: no owning player, then a record whose class is not available.
  FString Error;
  ULocalPlayer* Player = GameInstance->CreateLocalPlayer(0, Error);
  ASSERT_NE(Player, nullptr) << Error;
  const auto MakeLocalSave = [&] {
    auto* Save = NewObject<UQD_LocalPlayerSaveLoadObject>(UQD_SaveSubsystem::Get());
    Save->Initialize(World, "L1", nullptr, "LocalPlayerData/L1");
    Save->SetLocalPlayer(Player);
    return Save;
  };
  ASSERT_TRUE(SaveAndWait(MakeLocalSave()));
  UQD_LocalPlayerSaveLoadObject* LocalSave = MakeLocalSave();
  const FGuid PlayerGuid = GuidOf(Player);
  TSharedPtr<FJsonObject> LocalDoc = ReadDocument(LocalSave->GetSaveFilePath());
  ASSERT_TRUE(LocalDoc->HasField(PlayerGuid.ToString()));
  // GetObjectField returns the record that the document itself holds, so this edit reaches
  // LocalDoc without setting the field again.
  LocalDoc->GetObjectField(PlayerGuid.ToString())->SetStringField("Path", "/Script/Nowhere.Player");
  WriteDocument(LocalSave->GetSaveFilePath(), LocalDoc);
  LocalSave->Load();
  EXPECT_EQ(LocalSave->GetOperationError(),
            "Saved class is unavailable for " + PlayerGuid.ToString() + ": /Script/Nowhere.Player");

  // Set up like the others but without SetLocalPlayer. The file still holds the unavailable class,
  // yet the missing player is what gets reported, so that check comes before the records are
  // restored.
  auto* Orphan = NewObject<UQD_LocalPlayerSaveLoadObject>(UQD_SaveSubsystem::Get());
  Orphan->Initialize(World, "L1", nullptr, "LocalPlayerData/L1");
  Orphan->Load();
  EXPECT_EQ(Orphan->GetOperationError(), "Cannot restore local player data without its owning player.");
  GameInstance->RemoveLocalPlayer(Player);
}

TEST_F(DamagedSaveRestoreTest, OwnerCyclesAndLongOwnerChainsRestoreWithoutRecursion) {
  const TSharedPtr<FJsonObject> Original = CopyRecord(Document);
  // A bare actor record without components or data keeps the long chain small and leaves the owner
  // as the link between the records.
  const TSharedPtr<FJsonObject> Template = CopyRecord(Document->GetObjectField(SpawnedGuid.ToString()));
  Template->SetStringField("Path", ATestBareActor::StaticClass()->GetPathName());
  Template->RemoveField("Components");
  Template->RemoveField("Data");
  // Actors each owned by the next; the last is owned by the one named Cycle (or by none).
  const auto AddChain = [&](int32 Count, int32 CycleTo) {
    TArray<FGuid> Guids(static_cast<std::size_t>(Count));
    // All GUIDs are drawn first, because each record names the GUID of the next one before that
    // record is written.
    for (FGuid& Guid : Guids) Guid = FGuid::NewGuid();
    for (int32 I = 0; I < Count; ++I) {
      TSharedPtr<FJsonObject> Record = CopyRecord(Template);
      const int32 Next = I + 1 < Count ? I + 1 : CycleTo;
      if (Next >= 0) Record->SetStringField("Owner", Guids[static_cast<std::size_t>(Next)].ToString());
      Document->SetObjectField(Guids[static_cast<std::size_t>(I)].ToString(), Record);
    }
    return Guids;
  };
  struct FCase {
    const char* What;
    int32 Count;
    int32 CycleTo;  // -1: the chain ends
    // One per cycle: with two actors the first link can be set, and only the link that would close
    // the ring is refused.
    int32 Refused;  // owners that cannot be set
  };
  // The long chain is there for depth: a restore that called itself once per owner would need
  // 50,000 nested calls and could run out of stack.
  const FCase Cases[] = {
      {"an actor that owns itself", 1, 0, 1},
      {"two actors that own each other", 2, 0, 1},
      {"a chain of 50,000 owners", 50000, -1, 0},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    Document = CopyRecord(Original);
    const TArray<FGuid> Guids = AddChain(Case.Count, Case.CycleTo);
    UQD_LevelSaveLoadObject* Load = LoadEdited();
    // A refused owner does not fail the load; it shows only in the log and in the owner that is
    // left unset.
    EXPECT_TRUE(Load->DidLoadSucceed()) << Load->GetOperationError();
    int32 Refused = 0;
    for (int32 I = 0; I < Case.Count; ++I) {
      auto* Actor = Cast<AActor>(ObjectOf(Guids[static_cast<std::size_t>(I)]));
      ASSERT_NE(Actor, nullptr) << I;
      // Same rule as in AddChain, so the expected owner is worked out again from the index. The
      // end of an open chain gives -1 and is skipped.
      const int32 Next = I + 1 < Case.Count ? I + 1 : Case.CycleTo;
      if (Next < 0) continue;
      // Counts the missing links without saying which one, so the test does not depend on the
      // order in which owners are set.
      if (Actor->GetOwner() != ObjectOf(Guids[static_cast<std::size_t>(Next)])) ++Refused;
    }
    EXPECT_EQ(Refused, Case.Refused);
    // Checks both directions: the warning must appear for a cycle and must be absent for the long
    // chain. The actor's name follows this text, hence the substring search.
    EXPECT_EQ(Log.ContainsSubstring("Failed to set owner for actor "), Case.Refused > 0);
    EXPECT_EQ(Cast<ATestWorldActor>(ObjectOf(SpawnedGuid))->Score, 8);
  }
}
