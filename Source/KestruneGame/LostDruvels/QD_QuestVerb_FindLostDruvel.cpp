/*
 * Opens a search for the step's Druvel in a world and turns the find into a progress event.
 * K2_SetupWorldState binds to the find delegate and then sends the request. OnDruvelFound emits
 * the event or, when the find comes during set-up, notes the world for K2_ShouldComplete.
 * K2_RemoveWorldState removes both the note and the binding.
 */
#include "KestruneGame/LostDruvels/QD_QuestVerb_FindLostDruvel.h"

#include "Framework/Pawn.h"
#include "Framework/PlayerState.h"
#include "KestruneGame/LostDruvels/QD_LostDruvelsWorldSubsystem.h"
#include "KestruneGame/Quests/QD_QuestAsset.h"
#include "Object/Reflection.h"
#include "QD_CallbackSubsystem.h"
#include "QD_LocationPrimaryDataAsset.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_QuestVerb_FindLostDruvel, KestruneGame) {
  QD_PROPERTY(R, LocationData, CPF_Edit);
  QD_PROPERTY(R, DruvelIdentity, CPF_Edit);
  QD_PROPERTY(R, SearchRadius, CPF_Edit);
  QD_PROPERTY(R, HintRadius, CPF_Edit);
}

void UQD_QuestVerb_FindLostDruvel::K2_SetupWorldState(UWorld* WorldContext, UQD_QuestAsset* QuestAsset) {
  UQD_LostDruvelsWorldSubsystem* LostDruvels = UQD_LostDruvelsWorldSubsystem::Get(WorldContext);
  if (!LostDruvels || !IsValid(QuestAsset)) return;
  QuestTag = QuestAsset->GetQuestTag();
  const TWeakObjectPtr<UWorld> Key(WorldContext);
  // Drops entries of destroyed worlds; their delegates went with the subsystem, so there is
  // nothing to unbind.
  for (auto It = FoundHandles.begin(); It != FoundHandles.end();) It = It->first.IsValid() ? std::next(It) : FoundHandles.erase(It);
  if (!FoundHandles.contains(Key)) {
    FoundHandles[Key] = LostDruvels->OnLostDruvelFound.AddWeakLambda(
        this, [this, Key](const FQD_LostDruvelsSearchRequest& Request, AActor* ResolvedBy) { OnDruvelFound(Key.Get(), Request, ResolvedBy); });
  }
  FQD_LostDruvelsSearchRequest Request;
  Request.LocationData = LocationData;
  Request.QuestTag = QuestTag;
  Request.DruvelIdentity = DruvelIdentity;
  Request.SearchRadius = SearchRadius;
  Request.HintRadius = HintRadius;
  // A restored step asks again; the subsystem keeps the saved request instead.
  FoundDuringSetup.erase(Key);
  bSettingUp = true;
  // The search can resolve inside this call, so the delegate must already be bound and the flag
  // set, or that find would be handled as an ordinary progress event.
  LostDruvels->RequestLostDruvelsSearchArea(Request);
  bSettingUp = false;
}

bool UQD_QuestVerb_FindLostDruvel::K2_ShouldComplete(UWorld* WorldContext) {
  // The erase both reads and clears the note, so one find during set-up is reported once.
  return FoundDuringSetup.erase(TWeakObjectPtr<UWorld>(WorldContext)) > 0;
}

void UQD_QuestVerb_FindLostDruvel::K2_RemoveWorldState(UWorld* WorldContext) {
  FoundDuringSetup.erase(TWeakObjectPtr<UWorld>(WorldContext));
  const auto It = FoundHandles.find(TWeakObjectPtr<UWorld>(WorldContext));
  if (It == FoundHandles.end()) return;
  if (UQD_LostDruvelsWorldSubsystem* LostDruvels = UQD_LostDruvelsWorldSubsystem::Get(WorldContext)) {
    LostDruvels->OnLostDruvelFound.Remove(It->second);
  }
  FoundHandles.erase(It);
}

void UQD_QuestVerb_FindLostDruvel::OnDruvelFound(UWorld* World, const FQD_LostDruvelsSearchRequest& Request, AActor* ResolvedBy) {
  // Only this step's own search counts.
  if (!World || Request.QuestTag != QuestTag || Request.DruvelIdentity != DruvelIdentity) return;
  if (bSettingUp) {
    FoundDuringSetup.insert(TWeakObjectPtr<UWorld>(World));
    return;
  }
  const auto* Pawn = Cast<APawn>(ResolvedBy);
  FQD_QuestProgressPayload Payload;
  // A find by something other than a live pawn is still sent, with a null player.
  Payload.PlayerContext = Pawn ? Pawn->GetPlayerState() : nullptr;
  if (UQD_CallbackSubsystem* Bus = UQD_CallbackSubsystem::Get(World)) Bus->EmitCallback(Category, FInstancedStruct::Make(Payload));
}
