/*
 * Keeps one progress record per player, keyed by the text of the player's net id, and passes
 * changes on to the online achievements service. A player's first report creates the record and
 * starts a query, and reports made before the answer wait in the record. The answer builds an
 * entry for each loaded definition, then replays the waiting reports through WriteProgress, which
 * later reports reach directly. The library functions at the end find the subsystem from a player
 * controller and forward to it.
 */
#include "QD_AchievementSubsystem.h"

#include <algorithm>

#include "Framework/AssetManager.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Online/OnlineAchievements.h"
#include "World/GameInstance.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY(LogQDAchievements)

QD_IMPLEMENT_CLASS(UQD_AchievementDefinition, QDAchievements) {
  QD_PROPERTY(R, AchievementTag, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, AchievementID, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
}
QD_IMPLEMENT_STRUCT(FQD_AchievementEntry, QDAchievements) { QD_PROPERTY(R, Definition, CPF_Transient); }
QD_IMPLEMENT_STRUCT(FQD_PlayerAchievementsRecord, QDAchievements) {}
QD_IMPLEMENT_CLASS(UQD_AchievementSubsystem, QDAchievements) {}
QD_IMPLEMENT_CLASS(UQD_AchievementBlueprintFunctionLibrary, QDAchievements) {}

// The type name has to match the one used to load the assets in Initialize and to list them when a
// query is answered; an asset under another type would never get an entry.
FPrimaryAssetId UQD_AchievementDefinition::GetPrimaryAssetId() const {
  return FPrimaryAssetId(FPrimaryAssetType("Achievement"), GetFName());
}

void UQD_AchievementSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  if (UAssetManager::IsInitialized()) UAssetManager::Get().LoadPrimaryAssetsWithType(FPrimaryAssetType("Achievement"));
}

// PlayerAchievements is not registered as a property, so the collector learns of the definitions
// held in its entries only through this walk.
void UQD_AchievementSubsystem::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  for (auto& [Id, Record] : PlayerAchievements) {
    for (auto& [Tag, Entry] : Record.Achievements) Collector.AddReferencedObject(Entry.Definition);
  }
}

// Does nothing while a query for this record is under way, so many early reports share one query.
// Without a service or a valid user id it also returns, and the record stays unqueried while its
// reports queue up.
void UQD_AchievementSubsystem::RequestQuery(FQD_PlayerAchievementsRecord& Record) {
  FOnlineAchievementsService* Achievements = QD::Online::GetAchievementsInterface();
  if (!Achievements || !Record.UserId.IsValid() || Record.bQueryInFlight) return;
  // Set before the call, so that an answer delivered during the call would clear the flag and not
  // have it set again afterwards.
  Record.bQueryInFlight = true;
  // The answer may come after the subsystem is gone; the weak pointer then yields null and the
  // answer is ignored.
  TWeakObjectPtr<UQD_AchievementSubsystem> WeakThis(this);
  Achievements->QueryAchievements(Record.UserId.ToString(), [WeakThis](const FString& UserId, bool bWasSuccessful) {
    if (UQD_AchievementSubsystem* Self = WeakThis.Get()) Self->OnQueryAchievementsComplete(UserId, bWasSuccessful);
  });
}

void UQD_AchievementSubsystem::AddProgressToAchievement(const APlayerState* PlayerState, const FGameplayTag& AchievementTag,
                                                        float AmountToAdd) {
  if (!IsValid(PlayerState) || PlayerState->IsActorBeingDestroyed()) {
    UE_LOG(LogQDAchievements, Warning, "Invalid PlayerState provided when trying to write achievement progress");
    return;
  }
  const FUniqueNetIdRepl UserId(PlayerState->GetUniqueId());
  auto Found = PlayerAchievements.find(UserId.ToString());
  // A new record starts with bQueried false, so the code below sends the query for it.
  if (Found == PlayerAchievements.end()) {
    FQD_PlayerAchievementsRecord Record;
    Record.UserId = UserId;
    Found = PlayerAchievements.insert_or_assign(UserId.ToString(), std::move(Record)).first;
  }
  FQD_PlayerAchievementsRecord& Record = Found.value();
  if (!Record.bQueried) {
    // A query that failed is asked again, so progress is not lost for the rest of the game.
    RequestQuery(Record);
    // Makes room before appending, so the queue never holds more than MaxPendingProgress reports:
    // with 256 waiting, the oldest goes and the new one becomes the 256th.
    if (Num(Record.PendingProgress) >= MaxPendingProgress) Record.PendingProgress.erase(Record.PendingProgress.begin());
    Record.PendingProgress.emplace_back(AchievementTag, AmountToAdd);
    return;
  }
  auto Entry = Record.Achievements.find(AchievementTag);
  if (Entry == Record.Achievements.end()) {
    UE_LOG(LogQDAchievements, Warning, "No achievement found for tag %s", *AchievementTag.ToString());
    return;
  }
  WriteProgress(Record, Entry.value(), static_cast<float>(Entry->second.Progress + AmountToAdd));
}

void UQD_AchievementSubsystem::WriteProgress(const FQD_PlayerAchievementsRecord& Record, FQD_AchievementEntry& Entry,
                                             float NewProgress) {
  // The platform keeps a percentage: both paths stay within 0..100.
  NewProgress = std::clamp(NewProgress, 0.f, 100.f);
  // The local value changes even when there is no service or definition to write to, so
  // GetAchievementStat shows the new progress although nothing was sent.
  Entry.Progress = NewProgress;
  FOnlineAchievementsService* Achievements = QD::Online::GetAchievementsInterface();
  if (!Achievements || !Entry.Definition) return;
  FOnlineAchievementsWrite Write;
  // The service is sent the resulting percentage, not the amount added.
  Write.SetFloatStat(Entry.Definition->AchievementID, NewProgress);
  Achievements->WriteAchievements(Record.UserId.ToString(), Write);
}

// From any progress of 0 or more the sum is at least 100, which the clamp in WriteProgress brings
// to exactly 100. Before the query is answered it waits in the queue like any other report.
void UQD_AchievementSubsystem::UnlockAchievement(const APlayerState* PlayerState, const FGameplayTag& AchievementTag) {
  AddProgressToAchievement(PlayerState, AchievementTag, 100.f);
}

// Returns 0 for an invalid player, a player without a record and a tag without an entry, so 0 does
// not prove that progress is known. It starts no query and leaves queued reports out.
float UQD_AchievementSubsystem::GetAchievementStat(const APlayerState* PlayerState, const FGameplayTag& AchievementTag) const {
  if (!IsValid(PlayerState)) return 0.f;
  auto Found = PlayerAchievements.find(PlayerState->GetUniqueId());
  if (Found == PlayerAchievements.end()) return 0.f;
  auto Entry = Found->second.Achievements.find(AchievementTag);
  return Entry == Found->second.Achievements.end() ? 0.f : static_cast<float>(Entry->second.Progress);
}

void UQD_AchievementSubsystem::OnQueryAchievementsComplete(const FString& UserId, bool bWasSuccessful) {
  auto Found = PlayerAchievements.find(UserId);
  // Cleared before success is checked: if it stayed set after a failure, RequestQuery would return
  // early on every later report.
  if (Found != PlayerAchievements.end()) Found.value().bQueryInFlight = false;
  if (!bWasSuccessful) {
    UE_LOG(LogQDAchievements, Warning, "Failed to query achievements for user %s", *UserId);
    // Leaves bQueried false and the queue untouched, so the waiting amounts are replayed after a
    // later query succeeds.
    return;
  }
  if (Found == PlayerAchievements.end()) return;
  FQD_PlayerAchievementsRecord& Record = Found.value();
  FOnlineAchievementsService* Achievements = QD::Online::GetAchievementsInterface();
  TArray<FPrimaryAssetId> Ids;
  if (Achievements && UAssetManager::IsInitialized() &&
      UAssetManager::Get().GetPrimaryAssetIdList(FPrimaryAssetType("Achievement"), Ids)) {
    for (const FPrimaryAssetId& Id : Ids) {
      auto* Definition = UAssetManager::Get().GetPrimaryAssetObject<UQD_AchievementDefinition>(Id);
      if (!IsValid(Definition)) continue;
      FOnlineAchievement Cached;
      Achievements->GetCachedAchievement(UserId, Definition->AchievementID, Cached);
      // An entry is made for each loaded definition, whatever the lookup above found. If two
      // definitions share a tag, the later one in the list replaces the earlier.
      Record.Achievements.insert_or_assign(Definition->AchievementTag,
                                           FQD_AchievementEntry{Definition, Cached.Id, Cached.Progress});
    }
  }
  // Set even when no definitions were listed; later reports then warn about their tag and do not
  // query again.
  Record.bQueried = true;
  TArray<std::pair<FGameplayTag, float>> Pending = std::move(Record.PendingProgress);
  // Gives the moved-from array a known empty state.
  Record.PendingProgress.clear();
  // Replays in the order of arrival and clamps after each step: from 50, two reports of 30 write
  // 80 and then 100. A tag without an entry is skipped without a warning.
  for (const auto& [Tag, Amount] : Pending) {
    auto Entry = Record.Achievements.find(Tag);
    if (Entry == Record.Achievements.end()) continue;
    WriteProgress(Record, Entry.value(), static_cast<float>(Entry->second.Progress + Amount));
  }
}

namespace {
// A missing controller or world ends in a null game instance being passed on, and the caller tests
// the result for null.
UQD_AchievementSubsystem* FindSubsystem(const APlayerController* PlayerController) {
  const UWorld* World = PlayerController ? PlayerController->GetWorld() : nullptr;
  return UGameInstance::GetSubsystem<UQD_AchievementSubsystem>(World ? World->GetGameInstance() : nullptr);
}
}  // namespace

void UQD_AchievementBlueprintFunctionLibrary::AddProgressToAchievement(const APlayerController* PlayerController,
                                                                       const FGameplayTag& AchievementTag,
                                                                       float AmountToAdd) {
  if (UQD_AchievementSubsystem* Subsystem = FindSubsystem(PlayerController)) {
    // A controller without a player state is handled by the subsystem, which logs a warning and
    // drops the report.
    Subsystem->AddProgressToAchievement(PlayerController->PlayerState, AchievementTag, AmountToAdd);
  }
}

void UQD_AchievementBlueprintFunctionLibrary::UnlockAchievement(const APlayerController* PlayerController,
                                                                const FGameplayTag& AchievementTag) {
  // Repeats the amount used by the subsystem's own UnlockAchievement, so the two have to change
  // together.
  AddProgressToAchievement(PlayerController, AchievementTag, 100.f);
}
