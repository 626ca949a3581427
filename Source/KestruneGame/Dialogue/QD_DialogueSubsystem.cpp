/*
 * Validates requests for a dialogue, spawns the instance and keeps the records that link actors to
 * it. CreateDialogueInstance checks the class and the net mode, fills a context and hands it to
 * SpawnDialogueInstance, which checks the asset, the world and the participants before spawning.
 * The result goes into Records, which GetDialogueInstanceForActor searches and
 * UnregisterDialogueInstance trims. Records holds weak pointers, so an entry never keeps an
 * instance or a participant alive.
 */
#include "KestruneGame/Dialogue/QD_DialogueSubsystem.h"

#include "Framework/PlayerController.h"
#include "KestruneGame/Dialogue/QD_DialogueInstance.h"
#include "Object/Reflection.h"
#include "QD_DialogueParticipantInterface.h"
#include "World/Engine.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY(LogQDDialogueSubsystem)

QD_IMPLEMENT_CLASS(UQD_DialogueSubsystem, KestruneGame) {
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, CreateDialogueInstance, Callable, {"Dialogue", "DialogueInstanceClass", "PrimaryPlayer", "Participants"});
  QD_FUNCTION(R, GetDialogueInstanceForActor, Callable, {"InActor"});
}

// Returns null without an engine, a context object or a world for it, so callers must check the
// result.
UQD_DialogueSubsystem* UQD_DialogueSubsystem::Get(const UObject* WorldContextObject) {
  UWorld* World = GEngine && WorldContextObject
                      ? GEngine->GetWorldFromContextObject(WorldContextObject, EGetWorldErrorMode::ReturnNull)
                      : nullptr;
  return World ? World->GetSubsystem<UQD_DialogueSubsystem>() : nullptr;
}

// Every check runs before the spawn, so a refused request leaves no actor in the world.
AQD_DialogueInstance* FQD_DialogueContext::SpawnDialogueInstance(UClass* InstanceClass) {
  UQD_Dialogue* Asset = Dialogue.Get();
  if (!IsValid(Asset)) {
    UE_LOG(LogQDDialogueInstance, Error, "Trying to start a dialogue with no dialogue specified");
    return nullptr;
  }
  const FString Name = Asset->GetName();
  if (!World) {
    UE_LOG(LogQDDialogueInstance, Error, "Trying to start a dialogue [%s] with no world specified", *Name);
    return nullptr;
  }
  if (Participants.empty()) {
    UE_LOG(LogQDDialogueInstance, Error, "Trying to start a dialogue [%s] with no participants specified", *Name);
    return nullptr;
  }
  // An asset that is still uncompiled or failed to compile is refused here, before anything can
  // walk its graph.
  if (Asset->CompilationState != EQD_CompilationState::Compiled) {
    UE_LOG(LogQDDialogueInstance, Error, "Trying to start a dialogue [%s], but it is not validly compiled", *Name);
    return nullptr;
  }
  FGameplayTagContainer Provided;
  for (AActor* Participant : Participants) {
    if (!IsValid(Participant)) {
      UE_LOG(LogQDDialogueInstance, Error, "Trying to start a dialogue [%s], but we contain invalid participants", *Name);
      return nullptr;
    }
    const auto* Answering = dynamic_cast<const IQD_DialogueParticipantInterface*>(Participant);
    if (!Answering) {
      UE_LOG(LogQDDialogueInstance, Error,
             "Trying to start a dialogue [%s], but we contain a participant [%s] that does not implement IQD_DialogueParticipantInterface",
             *Name, *Participant->GetName());
      return nullptr;
    }
    Provided.AddTag(Answering->GetParticipantTag());
  }
  // Every expected tag must be provided exactly; a child tag does not stand in for its parent.
  // Extra participants are fine: expecting A and B, a request with A, B and C passes, while one
  // with only A is refused.
  if (!Provided.HasAllExact(Asset->ExpectedParticipants)) {
    UE_LOG(LogQDDialogueInstance, Error, "Trying to start a dialogue [%s], but we're missing participants that the dialogue expects.", *Name);
    return nullptr;
  }
  FActorSpawnParameters Params;
  // The owner decides which client may drive the dialogue through the remote calls.
  Params.Owner = PrimaryPlayer.Get();
  auto* Instance = Cast<AQD_DialogueInstance>(World->SpawnActor(InstanceClass, nullptr, nullptr, Params));
  if (!Instance) return nullptr;
  DialogueInstance = Instance;
  // Copied after DialogueInstance is set, so the instance's own context also refers back to it.
  Instance->Context = *this;
  return Instance;
}

AQD_DialogueInstance* UQD_DialogueSubsystem::CreateDialogueInstance(UQD_Dialogue* Dialogue, UClass* DialogueInstanceClass,
                                                                    APlayerController* PrimaryPlayer,
                                                                    const TArray<AActor*>& Participants) {
  // AQD_DialogueInstance itself passes too, as IsChildOf counts a class as its own child.
  if (!DialogueInstanceClass || !DialogueInstanceClass->IsChildOf(AQD_DialogueInstance::StaticClass())) {
    UE_LOG(LogQDDialogueInstance, Error, "Cannot create a dialogue instance with invalid class.");
    return nullptr;
  }
  UWorld* World = GetWorld();
  if (!World || World->GetNetMode() == NM_Client) {
    UE_LOG(LogQDDialogueInstance, Error, "Cannot create a dialogue instance on a client.");
    return nullptr;
  }
  FQD_DialogueContext Context;
  Context.World = World;
  Context.PrimaryPlayer = PrimaryPlayer;
  Context.Dialogue = Dialogue;
  // Copied unfiltered, so a null participant reaches SpawnDialogueInstance and refuses the whole
  // request instead of being dropped silently.
  for (AActor* Participant : Participants) Context.Participants.push_back(Participant);
  AQD_DialogueInstance* Instance = Context.SpawnDialogueInstance(DialogueInstanceClass);
  // Records whose instance is gone are skipped by every look-up; dropping them keeps a server
  // that runs for days, with refused requests among them, from growing the list.
  std::erase_if(Records, [](const FRecord& Stale) { return !IsValid(Stale.Instance.Get()); });
  FRecord Record;
  for (AActor* Participant : Participants) {
    // Each actor is recorded once: for the participants P, P and Q the record holds P and Q, while
    // the context keeps all three.
    if (IsValid(Participant) && !Contains(Record.Participants, TWeakObjectPtr<AActor>(Participant))) {
      Record.Participants.push_back(Participant);
    }
  }
  Record.Instance = Instance;
  // Appending keeps the records in order of creation, which makes the first match in
  // GetDialogueInstanceForActor the oldest dialogue. A refused request is recorded with a null
  // instance, and the next creation removes it.
  Records.push_back(std::move(Record));
  return Instance;
}

AQD_DialogueInstance* UQD_DialogueSubsystem::GetDialogueInstanceForActor(AActor* InActor) const {
  if (!IsValid(InActor)) return nullptr;
  for (const FRecord& Record : Records) {
    AQD_DialogueInstance* Instance = Record.Instance.Get();
    // A dead instance is passed over rather than ending the search, so an actor whose earlier
    // dialogue is gone is still found in a later one.
    if (Record.Participants.empty() || !IsValid(Instance)) continue;
    if (Contains(Record.Participants, TWeakObjectPtr<AActor>(InActor))) return Instance;
  }
  return nullptr;
}

void UQD_DialogueSubsystem::UnregisterDialogueInstance(const AQD_DialogueInstance* Instance) {
  // Only the records change; the instance itself is neither finished nor destroyed. A null
  // argument matches the records whose instance is already gone.
  std::erase_if(Records, [Instance](const FRecord& Record) { return Record.Instance.Get() == Instance; });
}

