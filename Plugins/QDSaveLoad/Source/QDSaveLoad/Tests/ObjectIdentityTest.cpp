// Object identities: one GUID per live object, found again after a save and a load; save
// settings decide which objects get one when they are made.

#include "QD_SaveLoadHandler.h"
#include "SaveLoadTestTypes.h"

#include "SaveSettingsTestUtil.h"

// The second half of the test is about slot reuse: the engine gives the internal index of a
// collected object to a later one, and an identity tied to the index alone would pass to the wrong
// object.
TEST_F(SaveLoadTest, EachObjectHasOneIdentityThatItsIndexNeverPassesOn) {
  UQD_SaveSubsystem* Registry = Subsystem();
  UTestUnsavedThing* Thing = NewObject<UTestUnsavedThing>(World);
  const FGuid Guid = Registry->FindOrAddGuidByObject(Thing);
  EXPECT_TRUE(Guid.IsValid());
  EXPECT_EQ(Registry->FindOrAddGuidByObject(Thing), Guid);
  EXPECT_EQ(Registry->GetObjectByGuid(Guid), Thing);
  EXPECT_EQ(Registry->GetObjectByGuid(FGuid()), nullptr);

  const int32 Index = Thing->GetInternalIndex();
  Thing->MarkAsGarbage();
  // The object is still in memory here, since collection has not run yet; being marked as garbage
  // is enough to hide it.
  EXPECT_EQ(Registry->GetObjectByGuid(Guid), nullptr);
  CollectGarbage();
  UTestUnsavedThing* Next = nullptr;
  // Makes objects until one lands in the freed slot. The others are not collected in between and
  // keep their own slots, so the free ones are used up; the limit ends the loop if the slot never
  // comes back.
  for (int32 Attempt = 0; Attempt < 10000 && !Next; ++Attempt) {
    UTestUnsavedThing* Candidate = NewObject<UTestUnsavedThing>(World);
    if (Candidate->GetInternalIndex() == Index) Next = Candidate;
  }
  ASSERT_NE(Next, nullptr) << "the slot is reused";
  EXPECT_NE(Registry->FindOrAddGuidByObject(Next), Guid);

  FLogCapture Log;
  EXPECT_FALSE(Registry->FindOrAddGuidByObject(nullptr).IsValid());
  EXPECT_TRUE(Log.Contains("FindOrAddGuidByObject: Object is not valid! Name: 'None'"));
}

TEST_F(SaveLoadTest, ARestoredObjectTakesItsSavedIdentityAndNoOneElseKeepsIt) {
  UQD_SaveSubsystem* Registry = Subsystem();
  const FGuid Saved = FGuid::NewGuid();
  UTestUnsavedThing* Placeholder = NewObject<UTestUnsavedThing>(World);
  // The class is not listed for saving, so the placeholder has no identity yet and takes the one
  // offered.
  EXPECT_EQ(Registry->AssignGuid(Placeholder, Saved), Saved);

  // Restore: the object gives up its current identity and takes the saved one.
  UTestUnsavedThing* Restored = NewObject<UTestUnsavedThing>(World);
  const FGuid Current = Registry->FindOrAddGuidByObject(Restored);
  // Has to come before AssignGuid, which would otherwise return the identity the object already
  // has and ignore the saved one.
  Registry->Unregister(Restored, Current);
  EXPECT_EQ(Registry->AssignGuid(Restored, Saved), Saved);
  EXPECT_EQ(Registry->FindOrAddGuidByObject(Restored), Saved);
  EXPECT_EQ(Registry->GetObjectByGuid(Saved), Restored);
  EXPECT_EQ(Registry->GetObjectByGuid(Current), nullptr);
  // The earlier holder lost it entirely and is given a new identity when asked.
  const FGuid Renewed = Registry->FindOrAddGuidByObject(Placeholder);
  EXPECT_NE(Renewed, Saved);
  EXPECT_EQ(Registry->GetObjectByGuid(Renewed), Placeholder);
  EXPECT_EQ(Registry->GetObjectByGuid(Saved), Restored);

  // An object that already has an identity keeps it; Unregister leaves another's entry.
  EXPECT_EQ(Registry->AssignGuid(Restored, FGuid::NewGuid()), Saved);
  // Saved now belongs to Restored, so a call on behalf of the former holder must not remove the
  // entry.
  Registry->Unregister(Placeholder, Saved);
  EXPECT_EQ(Registry->GetObjectByGuid(Saved), Restored);
}

TEST_F(SaveLoadTest, AnObjectWhoseOuterIsGoneIsNoLongerFound) {
  UTestUnsavedThing* Outer = NewObject<UTestUnsavedThing>(World);
  UTestUnsavedThing* Inner = NewObject<UTestUnsavedThing>(Outer);
  const FGuid Guid = Subsystem()->FindOrAddGuidByObject(Inner);
  // Only the outer is marked. The inner object is not marked itself, but it can no longer be found
  // either.
  Outer->MarkAsGarbage();
  EXPECT_EQ(Subsystem()->GetObjectByGuid(Guid), nullptr);
  // Its registration went with it: the same object is given a new identity.
  EXPECT_NE(Subsystem()->FindOrAddGuidByObject(Inner), Guid);
}

TEST_F(SaveLoadTest, ObjectsOfSavedClassesHaveAnIdentityFromTheStart) {
  // Must run before the objects are made, because the settings are consulted at creation.
  SetClassesToSave({{UTestSavedThing::StaticClass(), nullptr}});
  UQD_SaveSettings* Settings = UQD_SaveSettings::Get();
  UTestSavedThing* Saved = NewObject<UTestSavedThing>(World);
  UTestSavedThingChild* Child = NewObject<UTestSavedThingChild>(World);
  UTestUnsavedThing* Unsaved = NewObject<UTestUnsavedThing>(World);
  // AssignGuid hands back an identity the object already has.
  const FGuid Probe = FGuid::NewGuid();
  // The return value tells whether an identity was there before: anything other than Probe is an
  // older one. The same Probe can be offered three times because the first two objects do not take
  // it.
  EXPECT_NE(Subsystem()->AssignGuid(Saved, Probe), Probe);
  EXPECT_NE(Subsystem()->AssignGuid(Child, Probe), Probe) << "a listed class makes its subclasses saved";
  EXPECT_EQ(Subsystem()->AssignGuid(Unsaved, Probe), Probe) << "others get one only when asked";

  EXPECT_TRUE(Settings->ShouldSaveObject(Saved));
  EXPECT_TRUE(Settings->ShouldSaveObject(Child));
  EXPECT_FALSE(Settings->ShouldSaveObject(Unsaved));
  EXPECT_FALSE(Settings->ShouldSaveObject(nullptr));
  EXPECT_NE(Settings->FindHandlerInfo(UTestSavedThing::StaticClass()), nullptr);
  // The two questions differ for subclasses: ShouldSaveObject follows inheritance, while
  // FindHandlerInfo matches only the listed class itself.
  EXPECT_EQ(Settings->FindHandlerInfo(UTestSavedThingChild::StaticClass()), nullptr) << "exactly that class";

  // A listed subclass does not make its parent saved; an entry with a handler is saved too.
  SetClassesToSave({{UTestSavedThingChild::StaticClass(), UQD_SaveLoadHandler::StaticClass()}});
  EXPECT_FALSE(Settings->ShouldSaveObject(Saved));
  EXPECT_TRUE(Settings->ShouldSaveObject(Child));
  Child->MarkAsGarbage();
  // The class is still listed, so the changed answer is due to the garbage mark alone.
  EXPECT_FALSE(Settings->ShouldSaveObject(Child));
}

TEST_F(SaveLoadTest, SaveSettingsComeFromTheGameConfiguration) {
  const FString ConfigDir = TempDir + "/Config";
  // SaveVersions appears on two lines, and both must end up in the array in file order.
  // ClassesToSave holds its two entries in a single value, the second without a handler.
  WriteFile(ConfigDir + "/DefaultGame.ini",
            "[/Script/QDSaveLoad.QD_SaveSettings]\n"
            "ClassesToSave=((Class=/Script/QDSaveLoadTests.TestSavedThing,Handler=/Script/QDSaveLoad.QD_SaveLoadHandler),"
            "(Class=/Script/QDSaveLoadTests.TestUnsavedThing))\n"
            "AutoSaveObjectClass=/Script/QDSaveLoad.QD_WorldSaveLoadObject\n"
            "SaveVersions=(Version=1,Flags=None)\n"
            "SaveVersions=(Version=2,Flags=BreakingChange)\n");
  FPaths::SetProjectConfigDirOverride(ConfigDir + "/");
  // Drops the configuration read so far; without this LoadConfig could answer from values cached
  // before the directory changed.
  GConfig->Reset();
  // A separate instance is loaded, so the class default object that other code gets from Get is
  // not filled with these values.
  UQD_SaveSettings* Settings = NewObject<UQD_SaveSettings>();
  Settings->LoadConfig();
  Settings->RebuildHandlerCache();
  // Cleared before the first check, so the override does not outlast the test even when the ASSERT
  // below ends it early.
  FPaths::SetProjectConfigDirOverride(FString());

  ASSERT_EQ(Settings->ClassesToSave.size(), 2u);
  EXPECT_EQ(Settings->ClassesToSave.begin()->Handler.Get(), UQD_SaveLoadHandler::StaticClass());
  EXPECT_EQ(Settings->AutoSaveObjectClass.Get(), UQD_WorldSaveLoadObject::StaticClass());
  EXPECT_EQ(Settings->SaveVersions,
            (TArray<FQD_SaveVersionInfo>{{1, EQD_SaveVersionFlags::None}, {2, EQD_SaveVersionFlags::BreakingChange}}));
  // Version 2 is both the last and the highest entry of the list.
  EXPECT_EQ(Settings->GetCurrentSaveVersion().Version, 2);
  EXPECT_TRUE(Settings->ShouldSaveObject(NewObject<UTestUnsavedThing>(World))) << "an entry without a handler saves";
  EXPECT_TRUE(UQD_SaveSettings::Get()->HasAnyFlags(RF_ClassDefaultObject));
  Settings->MarkAsGarbage();
}
