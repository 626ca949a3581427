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
  QD_FUNCTION(R, OnSearchAreaResolved, FUNC_Native, {"Handle", "ResolvedBy"});
}

void UQD_QuestVerb_FindLostDruvel::K2_SetupWorldState(UWorld* WorldContext, UQD_QuestAsset* QuestAsset) {
  UQD_LostDruvelsWorldSubsystem* LostDruvels = UQD_LostDruvelsWorldSubsystem::Get(WorldContext);
  UQD_SearchAreaSubsystem* Areas = UQD_SearchAreaSubsystem::Get(WorldContext);
  if (!LostDruvels || !Areas || !IsValid(QuestAsset)) return;
  QuestTag = QuestAsset->GetQuestTag();
  Areas->OnSearchAreaResolved.AddUniqueDynamic(this, &UQD_QuestVerb_FindLostDruvel::OnSearchAreaResolved);
  FQD_LostDruvelsSearchRequest Request;
  Request.LocationData = LocationData;
  Request.QuestTag = QuestTag;
  Request.DruvelIdentity = DruvelIdentity;
  Request.SearchRadius = SearchRadius;
  Request.HintRadius = HintRadius;
  // A restored step asks again; the subsystem keeps the saved request instead.
  LostDruvels->RequestLostDruvelsSearchArea(Request);
}

void UQD_QuestVerb_FindLostDruvel::K2_RemoveWorldState(UWorld* WorldContext) {
  if (UQD_SearchAreaSubsystem* Areas = UQD_SearchAreaSubsystem::Get(WorldContext)) {
    Areas->OnSearchAreaResolved.RemoveDynamic(this, &UQD_QuestVerb_FindLostDruvel::OnSearchAreaResolved);
  }
}

void UQD_QuestVerb_FindLostDruvel::OnSearchAreaResolved(FQD_SearchAreaHandle Handle, AActor* ResolvedBy) {
  const auto* Pawn = Cast<APawn>(ResolvedBy);
  UWorld* World = Pawn ? Pawn->GetWorld() : nullptr;
  const UQD_LostDruvelsWorldSubsystem* LostDruvels = UQD_LostDruvelsWorldSubsystem::Get(World);
  if (!LostDruvels) return;
  // Only this step's own search counts: the area must belong to its quest's request.
  const FGuid Guid = LostDruvels->FindRequestOfSearchArea(Handle);
  const auto It = LostDruvels->ActiveSearchRequests.find(Guid);
  if (It == LostDruvels->ActiveSearchRequests.end() || It->second.QuestTag != QuestTag ||
      It->second.DruvelIdentity != DruvelIdentity) {
    return;
  }
  FQD_QuestProgressPayload Payload;
  Payload.PlayerContext = Pawn->GetPlayerState();
  if (UQD_CallbackSubsystem* Bus = UQD_CallbackSubsystem::Get(World)) Bus->EmitCallback(Category, FInstancedStruct::Make(Payload));
}
