// The save handlers that act on their object around a save or a load: spawn points register
// again under their saved identity, the visible-UI tags are announced, the clock's record is
// named.
#include <gtest/gtest.h>

#include "Core/Json.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_ReferenceSubsystem.h"
#include "QD_SaveSubsystem.h"
#include "QD_SpawnPointComponent.h"
#include "QD_SpawnPointProvider.h"
#include "QD_TimeOfDaySubsystemActor.h"
#include "KestruneGame/Save/QD_SpawnPointComponent_SaveLoadHandler.h"
#include "KestruneGame/Save/QD_TimeOfDaySubsystemActor_SaveLoadHandler.h"
#include "KestruneGame/Player/QD_UIVisibilityComponentSaveHandler.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/EngineTestFixture.h"
#include "KestruneGame/Player/QD_UIVisibilityComponent.h"
#include "World/Actor.h"
#include "World/World.h"

namespace {

// Records each announcement. It is a UObject because a dynamic delegate binds to an object and one
// of its reflected functions.
class UVisibleTagsListener : public UObject {
  QD_CLASS(UVisibleTagsListener, UObject)
 public:
  // Stores a copy of the tags, so later changes to the component do not alter what was heard.
  void OnChanged(const FGameplayTagContainer& Tags) { Heard.push_back(Tags); }
  TArray<FGameplayTagContainer> Heard;
};

}  // namespace

QD_IMPLEMENT_CLASS(UVisibleTagsListener, KestruneGameTests) {
  // The delegate calls the function through reflection, so it has to be registered here with its
  // parameter.
  QD_FUNCTION(R, OnChanged, FUNC_Native, {"Tags"});
}

namespace {

class SaveHandlersTest : public FEngineTestFixture {};

TEST_F(SaveHandlersTest, ARestoredSpawnPointRegistersAgainUnderItsSavedIdentityAndKeepsItsState) {
  const FGameplayTag Tag = UGameplayTagsManager::Get().AddNativeGameplayTag("SpawnPoint.SaveHandlerTest");
  FActorSpawnParameters Params;
  // Construction is held back so that the tag can be set first; the component registers as a spawn
  // point while spawning is finished.
  Params.bDeferConstruction = true;
  auto* Actor = World->SpawnActor<AQD_SpawnPointProviderActor>(Params);
  ASSERT_NE(Actor, nullptr);
  UQD_SpawnPointComponent* Component = Actor->SpawnPointComponent;
  Component->DefaultSpawnPointTag = Tag;
  Actor->FinishSpawning(FTransform::Identity);
  ASSERT_TRUE(Component->IsRegisteredSpawnPoint());
  // Kept to prove later that the reference handed out before the load no longer resolves.
  const FQD_ReferenceBinding Before = Component->GetReferenceBinding();

  // What the restore brings back: the saved identity and state.
  UQD_SaveSubsystem* Save = UQD_SaveSubsystem::Get();
  const FGuid Saved = FGuid::NewGuid();
  // The old identity is given up before the saved one is assigned, so the component is not known
  // under two at once.
  Save->Unregister(Component, Component->GetReferenceIdentity());
  Save->AssignGuid(Component, Saved);
  Component->SpawnPointState.Charges = 2;
  Component->SpawnPointState.Name = FText::FromString("Hollow");

  auto* Handler = NewObject<UQD_SpawnPointComponent_SaveLoadHandler>(GetTransientPackage());
  // The record is empty: the handler has to work from what is already restored on the component,
  // not from the JSON.
  Handler->OnLoaded(Component, MakeShared<FJsonObject>());
  EXPECT_TRUE(Component->IsRegisteredSpawnPoint());
  EXPECT_EQ(Component->GetReferenceIdentity(), Saved);
  EXPECT_TRUE(Component->IsReferenceResolved());
  EXPECT_EQ(UQD_ReferenceSubsystem::Get(World)->Resolve(Before.GetReference(), UQD_SpawnPointComponent::StaticClass()).Status,
            EQD_ReferenceStatus::Unavailable)
      << "the identity before the load is withdrawn";
  // Registering again must not put the state back to its defaults.
  EXPECT_EQ(Component->GetSpawnPointState().Charges, 2);
  EXPECT_EQ(Component->GetSpawnPointState().Name.ToString(), "Hollow");

  // Other objects, and none, are passed over.
  Handler->OnLoaded(Actor, MakeShared<FJsonObject>());
  // Neither the actor that holds the component nor a null pointer may change the registration.
  Handler->OnLoaded(nullptr, MakeShared<FJsonObject>());
  EXPECT_EQ(Component->GetReferenceIdentity(), Saved);
  Handler->MarkAsGarbage();
  Actor->Destroy();
}

TEST_F(SaveHandlersTest, ALoadAnnouncesTheRestoredVisibleUITagsAndTheClockRecordIsNamed) {
  AActor* Owner = World->SpawnActor<AActor>(FVector::ZeroVector, FRotator::ZeroRotator);
  auto* Visibility = Cast<UQD_UIVisibilityComponent>(
      Owner->AddComponentByClass(UQD_UIVisibilityComponent::StaticClass(), false, FTransform::Identity, false));
  ASSERT_NE(Visibility, nullptr);
  auto* Listener = NewObject<UVisibleTagsListener>(GetTransientPackage());
  Visibility->OnVisibleUIGameplayTagsChangedEvent.AddDynamic(Listener, &UVisibleTagsListener::OnChanged);
  const FGameplayTag Map = UGameplayTagsManager::Get().AddNativeGameplayTag("UI.Visible.SaveHandlerTest");
  Visibility->AddVisibleUIGameplayTag(Map);
  // Adding the tag may already have been announced. Clearing the list leaves only what the load
  // itself causes.
  Listener->Heard.clear();

  auto* UIHandler = NewObject<UQD_UIVisibilityComponentSaveHandler>(GetTransientPackage());
  UIHandler->OnLoaded(Visibility, MakeShared<FJsonObject>());
  // Exactly one announcement, even though the set of tags has not changed: the load has to tell
  // listeners that were bound earlier.
  ASSERT_EQ(Num(Listener->Heard), 1);
  EXPECT_TRUE(Listener->Heard[0].HasTagExact(Map));
  UIHandler->OnLoaded(Owner, MakeShared<FJsonObject>());
  EXPECT_EQ(Num(Listener->Heard), 1) << "not a visibility component";

  auto* Clock = World->SpawnActor<AQD_TimeOfDaySubsystemActor>(FVector::ZeroVector, FRotator::ZeroRotator);
  ASSERT_NE(Clock, nullptr);
  auto* ClockHandler = NewObject<UQD_TimeOfDaySubsystemActor_SaveLoadHandler>(GetTransientPackage());
  const TSharedPtr<FJsonObject> Record = MakeShared<FJsonObject>();
  // PrepareSave writes into the record it is given, so the name is read back from the same object.
  ClockHandler->PrepareSave(Clock, Record);
  FString Name;
  ASSERT_TRUE(Record->TryGetStringField("Name", Name));
  EXPECT_EQ(Name, Clock->GetName());
  const TSharedPtr<FJsonObject> Other = MakeShared<FJsonObject>();
  // For an actor of another class the record must stay as it was, without a name.
  ClockHandler->PrepareSave(Owner, Other);
  EXPECT_FALSE(Other->HasField("Name"));

  // The casts give the list one element type. These objects were made in the transient package and
  // belong to no actor, so destroying the actors would not clear them away.
  for (UObject* Object : {static_cast<UObject*>(Listener), static_cast<UObject*>(UIHandler), static_cast<UObject*>(ClockHandler)}) {
    Object->MarkAsGarbage();
  }
  Owner->Destroy();
  Clock->Destroy();
}

}  // namespace
