/*
 * Builds quest assets for the tests, makes them known to an engine that is about to start, and
 * feeds them events. Quests are made with NewQuestAsset and AddVerb, then handed to
 * FScopedQuestAssets before the engine starts, because registration happens in the engine's
 * post-init callback. WaitForQuests then ticks until the worlds have loaded them, after which Emit
 * can drive the verbs. AddVerb and Emit share EventCategory as their default, which is how a plain
 * Emit reaches the test verbs.
 */
#include "QuestTestTypes.h"

#include "Framework/AssetManager.h"
#include "Framework/PlayerState.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_CallbackSubsystem.h"
#include "Tags/GameplayTagsManager.h"
#include "World/Engine.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQuestTestVerb, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UQuestTestAction, KestruneGameTests) {}
// Each handler that BindTo attaches is registered here by name; the strings are its parameter
// names in declaration order.
QD_IMPLEMENT_CLASS(UQuestTestListener, KestruneGameTests) {
  QD_FUNCTION(R, OnActivated, FUNC_Native, {"QuestTag", "EffectingPlayer"});
  QD_FUNCTION(R, OnCompleted, FUNC_Native, {"QuestTag", "EffectingPlayer"});
  QD_FUNCTION(R, OnTracked, FUNC_Native, {"QuestTag"});
  QD_FUNCTION(R, OnObjectiveActivated, FUNC_Native, {"Objective"});
  QD_FUNCTION(R, OnObjectiveCompleted, FUNC_Native, {"Objective"});
  QD_FUNCTION(R, OnRepresentation, FUNC_Native, {"Objective"});
  QD_FUNCTION(R, OnActorAvailable, FUNC_Native, {"ReplicationActor"});
}

// Either source may be null and is then left out, so a test can record the actor's events without
// the tracking events.
void UQuestTestListener::BindTo(AQD_QuestReplicationActor* Actor, UQD_QuestStateSubsystem* Subsystem) {
  if (Actor) {
    Actor->OnQuestActivated.AddDynamic(this, &UQuestTestListener::OnActivated);
    Actor->OnQuestCompleted.AddDynamic(this, &UQuestTestListener::OnCompleted);
    Actor->OnObjectiveActivated.AddDynamic(this, &UQuestTestListener::OnObjectiveActivated);
    Actor->OnObjectiveCompleted.AddDynamic(this, &UQuestTestListener::OnObjectiveCompleted);
    Actor->OnObjectiveRepresentationChanged.AddDynamic(this, &UQuestTestListener::OnRepresentation);
  }
  if (Subsystem) {
    Subsystem->OnCurrentlyTrackedQuestChanged.AddDynamic(this, &UQuestTestListener::OnTracked);
    Subsystem->OnQuestReplicationActorBecameAvailable.AddDynamic(this, &UQuestTestListener::OnActorAvailable);
  }
}

FGameplayTag QuestTest::EventCategory() { return Tag("Event"); }

FGameplayTag QuestTest::Tag(const FString& Name) {
  // Called again and again with the same names, for instance by each default Emit through
  // EventCategory, so it relies on adding an existing tag giving that tag back.
  return UGameplayTagsManager::Get().AddNativeGameplayTag(FName("QuestTest." + Name));
}

UQD_QuestAsset* QuestTest::NewQuestAsset(const FString& Name, FGameplayTag QuestTag) {
  UPackage* Package = CreatePackage("/Game/QuestTests/" + Name);
  UQD_QuestAsset* Quest = FQD_QuestGraphBuilder::NewQuest(QuestTag, Package, FName(Name));
  // RF_Standalone keeps the asset alive through garbage collection with nothing referring to it.
  // FScopedQuestAssets clears the flag again.
  Quest->SetFlags(RF_Public | RF_Standalone);
  return Quest;
}

UQuestTestVerb* QuestTest::AddVerb(FQD_QuestGraphBuilder& Builder, const FString& Name, int32 RequiredCount) {
  auto* Node = Builder.AddNode<UQD_QuestVerbNode>(FName(Name));
  // The verb lives inside its node: AddVerb(B, "V1") gives node V1 holding V1Verb. Callers that
  // link the graph go back from the verb to its node.
  auto* Verb = NewObject<UQuestTestVerb>(Node, FName(Name + "Verb"));
  Verb->Category = EventCategory();
  Verb->RequiredCount = RequiredCount;
  Verb->Title = FText::FromString(Name);
  Node->Verb = Verb;
  Node->VerbTitle = FText::FromString(Name);
  return Verb;
}

QuestTest::FScopedQuestAssets::FScopedQuestAssets(TArray<UQD_QuestAsset*> InQuests) : Quests(std::move(InQuests)) {
  // Listeners of the engine's start run newest first: make the manager, then name the quests.
  Handle = UEngine::OnPostEngineInit.AddLambda([this] {
    UAssetManager* Manager = UAssetManager::CreateEngineAssetManager();
    if (!Manager) return;
    for (UQD_QuestAsset* Quest : Quests) Manager->AddDynamicAsset(Quest->GetPrimaryAssetId(), Quest->GetPathName());
  });
}

QuestTest::FScopedQuestAssets::~FScopedQuestAssets() {
  UEngine::OnPostEngineInit.Remove(Handle);
  for (UQD_QuestAsset* Quest : Quests) {
    if (!IsValid(Quest)) continue;
    // The flag is cleared before the quest and its package are marked, since a standalone object
    // would otherwise be held.
    Quest->ClearFlags(RF_Standalone);
    Quest->MarkAsGarbage();
    if (UPackage* Package = Quest->GetPackage()) Package->MarkAsGarbage();
  }
}

void QuestTest::Emit(UWorld* World, APlayerState* Player, FGameplayTag Category, int32 Amount) {
  FQD_QuestProgressPayload Payload;
  Payload.PlayerContext = Player;
  Payload.Amount = Amount;
  if (UQD_CallbackSubsystem* Bus = UQD_CallbackSubsystem::Get(World)) {
    // An invalid category, the default argument, falls back to the test category. In a world
    // without a bus the event is dropped without an error.
    Bus->EmitCallback(Category.IsValid() ? Category : EventCategory(), FInstancedStruct::Make(Payload));
  }
}

UQD_QuestStateSubsystem* QuestTest::Quests(UWorld* World) { return UQD_QuestStateSubsystem::Get(World); }

AQD_QuestReplicationActor* QuestTest::Actor(UWorld* World) {
  return UQD_QuestStateSubsystem::GetQuestReplicationActor(World);
}

bool QuestTest::WaitForQuests(FNetTestFixture& Net) {
  return Net.TickUntil([&] {
    if (!Actor(Net.GetServerWorld()) || !Quests(Net.GetServerWorld())->AreQuestsLoaded()) return false;
    for (int32 I = 0; I < Net.GetNumClients(); ++I) {
      // Clients need their replicated actor as well as loaded quests, so tests can read client
      // state straight after the wait.
      if (!Quests(Net.GetClientWorld(I))->AreQuestsLoaded() || !Actor(Net.GetClientWorld(I))) return false;
    }
    return true;
  });
}
