/*
 * Matches anchors near players with campsite data, and takes campsites back once players have
 * left. A timer drives UpdateStreaming, which releases first and then runs UpdateClaims;
 * registering, unregistering and deactivating an anchor run a claim pass as well. A claim reserves
 * its tag in ClaimedTags, then activates the anchor at once or waits in PendingClaims until its
 * assets are loaded. Activation and deactivation can call back into this class through
 * OnCampsiteChanged, so the tag bookkeeping is brought up to date before either is called.
 */
#include "QD_CampsiteSubsystem.h"

#include <algorithm>
#include <limits>

#include "Framework/AssetManager.h"
#include "Framework/Canvas.h"
#include "Framework/HUD.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Framework/StreamableManager.h"
#include "Object/Reflection.h"
#include "QD_CampsiteAnchorActor.h"
#include "QD_CampsiteData.h"
#include "World/ActorIterator.h"
#include "World/SceneComponent.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY(LogQDCampsites)

TAutoConsoleVariable<bool> CVarCampsiteForceStreaming(
    "QD.Campsite.ForceStreaming", false,
    "If true, forces all registered campsites to be streamed in regardless of how many campsites of the same type "
    "are active. Useful for testing.");
TAutoConsoleVariable<float> CVarCampsiteStreamingUpdateInterval(
    "QD.Campsite.StreamingUpdateInterval", 5.0f,
    "How often the campsite subsystem checks for streaming updates and rebalances. In seconds.");

// LoadHandle stays outside reflection; CancelLoad or OnCampsiteAssetsLoaded lets go of it.
QD_IMPLEMENT_STRUCT(FPendingCampsiteClaim, QDCampsites) {
  QD_PROPERTY(R, AnchorActor, CPF_Transient);
  QD_PROPERTY(R, CampsiteData, CPF_Transient);
  QD_PROPERTY(R, Tag, CPF_Transient);
}

QD_IMPLEMENT_STRUCT(FQD_CampsiteDataList, QDCampsites) { QD_PROPERTY(R, Datas); }

QD_IMPLEMENT_CLASS(UQD_CampsiteSubsystem, QDCampsites) {
  QD_PROPERTY(R, RegisteredAnchorActors, CPF_Transient);
  QD_PROPERTY(R, PendingClaims, CPF_Transient);
  QD_PROPERTY(R, CampsiteDatasByTag, CPF_Transient);
}

namespace {
// The handle is empty while the load request has not returned yet, so that case has nothing to
// cancel.
void CancelLoad(FPendingCampsiteClaim& Claim) {
  if (Claim.LoadHandle) Claim.LoadHandle->CancelHandle();
  Claim.LoadHandle.reset();
}
}  // namespace

UQD_CampsiteSubsystem* UQD_CampsiteSubsystem::Get(const UWorld* World) {
  return World ? World->GetSubsystem<UQD_CampsiteSubsystem>() : nullptr;
}

// On a client no subsystem exists and Get returns null there, so claims are decided on the server
// or in standalone only. World types other than the four listed get none either.
bool UQD_CampsiteSubsystem::ShouldCreateSubsystem(UObject* Outer) const {
  const UWorld* World = Cast<UWorld>(Outer);
  if (!World || World->GetNetMode() == NM_Client) return false;
  const EWorldType::Type Type = World->WorldType;
  return Type == EWorldType::Game || Type == EWorldType::PIE || Type == EWorldType::GamePreview ||
         Type == EWorldType::GameRPC;
}

// The index has to be built before the timer starts, because StartStreamingTimer runs an update
// immediately and a claim pass without indexed data finds no candidates.
void UQD_CampsiteSubsystem::OnWorldBeginPlay(UWorld& InWorld) {
  Super::OnWorldBeginPlay(InWorld);
  AHUD::OnShowDebugInfo.AddUObject(this, &UQD_CampsiteSubsystem::OnShowDebugInfo);
  BuildCampsiteDataIndex();
  StartStreamingTimer();
}

void UQD_CampsiteSubsystem::Deinitialize() {
  // The HUD delegate is static and outlives this world, so the binding has to be taken off here.
  AHUD::OnShowDebugInfo.RemoveAll(this);
  if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(UpdateTimerHandle);
  // Loads are cancelled while their handles are still at hand; clearing the list first would drop
  // them without a cancel.
  for (FPendingCampsiteClaim& Claim : PendingClaims) CancelLoad(Claim);
  PendingClaims.clear();
  CampsiteDatasByTag.clear();
  Super::Deinitialize();
}

void UQD_CampsiteSubsystem::BuildCampsiteDataIndex() {
  UAssetManager* AssetManager = UAssetManager::GetIfInitialized();
  if (!AssetManager) return;
  TArray<FPrimaryAssetId> Ids;
  AssetManager->GetPrimaryAssetIdList(UQD_CampsiteData::PrimaryAssetType, Ids);
  for (const FPrimaryAssetId& Id : Ids) {
    UQD_CampsiteData* Data = AssetManager->GetPrimaryAssetObject<UQD_CampsiteData>(Id);
    // An id without an object is left out of the index, and its campsite cannot be claimed.
    if (!Data) continue;
    // The first data of a tag creates the list; further data with the same tag join it and compete
    // by weight.
    CampsiteDatasByTag[Data->CampsiteTag].Datas.push_back(Data);
  }
}

void UQD_CampsiteSubsystem::StartStreamingTimer() {
  UWorld* World = GetWorld();
  if (!World) return;
  // The interval is read once, here, so changing the console variable later does not alter a timer
  // that is already running.
  World->GetTimerManager().SetTimer(UpdateTimerHandle, this, &UQD_CampsiteSubsystem::UpdateStreaming,
                                    CVarCampsiteStreamingUpdateInterval.GetValueOnGameThread(), true);
  // The looping timer first fires after a full interval; this call covers the time until then.
  UpdateStreaming();
}

float UQD_CampsiteSubsystem::NowSeconds() const {
  const UWorld* World = GetWorld();
  return World ? static_cast<float>(World->GetTimeSeconds()) : 0.f;
}

void UQD_CampsiteSubsystem::PruneExpiredDormancy() {
  const float Now = NowSeconds();
  for (auto It = DormantUntil.begin(); It != DormantUntil.end();) {
    // Erasing yields the next iterator, so the walk continues without touching the removed entry.
    // A tag whose end equals the current time is already free, which agrees with the strict
    // comparisons in IsTagDormant and UpdateClaims.
    It = It->second <= Now ? DormantUntil.erase(It) : std::next(It);
  }
}

// Compares with the clock instead of trusting the entry's presence, since an expired entry stays
// in the map until the next pass prunes it.
bool UQD_CampsiteSubsystem::IsTagDormant(const FGameplayTag& Tag) const {
  const auto Found = DormantUntil.find(Tag);
  const UWorld* World = GetWorld();
  return Found != DormantUntil.end() && World && World->GetTimeSeconds() < static_cast<double>(Found->second);
}

// Replaces whatever the array held. Without a provider, a controller that has no valid pawn adds
// no location, while a pawn without a root component counts as standing at the world origin.
void UQD_CampsiteSubsystem::GatherPlayerLocations(TArray<FVector>& OutLocations) const {
  OutLocations.clear();
  if (PlayerLocationsProvider.IsBound()) {
    PlayerLocationsProvider.Execute(OutLocations);
    return;
  }
  const UWorld* World = GetWorld();
  if (!World) return;
  for (TActorIterator<APlayerController> It(World); It; ++It) {
    const APlayerController* Controller = *It;
    if (!IsValid(Controller)) continue;
    const APawn* Pawn = Controller->GetPawn();
    if (!IsValid(Pawn)) continue;
    const USceneComponent* Root = Pawn->GetRootComponent();
    OutLocations.push_back(Root ? Root->GetComponentLocation() : FVector::ZeroVector);
  }
}

void UQD_CampsiteSubsystem::RegisterAnchor(AQD_CampsiteAnchorActor* Anchor) {
  if (!IsValid(Anchor)) return;
  // An anchor that begins play again is not listed twice, nor bound twice.
  if (std::find(RegisteredAnchorActors.begin(), RegisteredAnchorActors.end(), Anchor) == RegisteredAnchorActors.end()) {
    RegisteredAnchorActors.push_back(Anchor);
    // Unregistering keeps the binding (the anchor's own deactivation still runs a claim pass),
    // so an anchor that plays again must not be bound a second time.
    if (!Anchor->OnCampsiteChanged.IsBoundToObject(this)) {
      Anchor->OnCampsiteChanged.AddUObject(this, &UQD_CampsiteSubsystem::OnAnchorCampsiteChanged);
    }
  }
  // Runs even when the anchor was listed already, so an anchor beside a player need not wait for
  // the next timer tick.
  UpdateClaims();
}

// Releases before it claims, so that an anchor freed in this update can be considered again in the
// same one. Pending claims are not tested against the release radius.
void UQD_CampsiteSubsystem::UpdateStreaming() {
  PruneExpiredDormancy();
  TArray<FVector> Players;
  GatherPlayerLocations(Players);
  // Releasing runs claim passes that may change the list; walk a copy.
  const TArray<TObjectPtr<AQD_CampsiteAnchorActor>> Anchors = RegisteredAnchorActors;
  for (const TObjectPtr<AQD_CampsiteAnchorActor>& Anchor : Anchors) {
    if (!IsValid(Anchor.Get()) || !Anchor->ActiveCampsiteData) continue;
    // Without streaming settings the radius is 0, so the campsite is kept only while a player
    // stands exactly on the anchor.
    const float ReleaseRadius = Anchor->StreamingSettings ? Anchor->StreamingSettings->ReleaseRadius : 0.f;
    if (!Anchor->IsWithinDistanceOfAnyPlayer(ReleaseRadius, Players)) ReleaseCampsite(Anchor.Get());
  }
  UpdateClaims();
}

// Works in three steps: collect every eligible anchor and data pair by tag, shuffle the tags, then
// claim at most one pair for each tag. With no players it stops early; releasing is left to
// UpdateStreaming.
void UQD_CampsiteSubsystem::UpdateClaims() {
  PruneExpiredDormancy();
  TArray<FVector> Players;
  GatherPlayerLocations(Players);
  if (Players.empty()) return;
  const UWorld* World = GetWorld();
  const double Now = World ? World->GetTimeSeconds() : 0.0;
  const bool bForce = CVarCampsiteForceStreaming.GetValueOnGameThread();

  TMap<FGameplayTag, TArray<FCandidate>> Candidates;
  for (const TObjectPtr<AQD_CampsiteAnchorActor>& AnchorPtr : RegisteredAnchorActors) {
    AQD_CampsiteAnchorActor* Anchor = AnchorPtr.Get();
    if (!IsValid(Anchor) || Anchor->ActiveCampsiteData || !Anchor->StreamingSettings) continue;
    // An anchor whose assets are still loading has no ActiveCampsiteData yet, so the check above
    // would let it be claimed twice.
    const bool bPending = std::any_of(PendingClaims.begin(), PendingClaims.end(),
                                      [Anchor](const FPendingCampsiteClaim& C) { return C.AnchorActor.Get() == Anchor; });
    if (bPending || !Anchor->IsWithinDistanceOfAnyPlayer(Anchor->StreamingSettings->ClaimRadius, Players)) continue;
    for (const FGameplayTag& Tag : Anchor->SupportedCampsiteTags) {
      // Forcing lifts only the rule of one claim per tag; the claim radius and dormancy still
      // apply.
      if (!bForce && ClaimedTags.HasTagExact(Tag)) continue;
      if (const auto Dormant = DormantUntil.find(Tag); Dormant != DormantUntil.end() && Now < Dormant->second) continue;
      const auto List = CampsiteDatasByTag.find(Tag);
      if (List == CampsiteDatasByTag.end()) continue;
      for (const TObjectPtr<UQD_CampsiteData>& Data : List->second.Datas) {
        // Each pair counts separately: two anchors in range and three data for a tag give six
        // candidates.
        if (IsValid(Data.Get())) Candidates[Tag].push_back({Anchor, Data.Get()});
      }
    }
  }

  // The order matters because an anchor serves one tag per pass. Shuffling keeps the map's order
  // from favouring the same tag whenever several compete for one anchor.
  TArray<FGameplayTag> Tags;
  for (const auto& [Tag, Pairs] : Candidates) Tags.push_back(Tag);
  if (Tags.size() >= 2) {
    for (size_t I = 0; I + 1 < Tags.size(); ++I) {
      const int32 N = static_cast<int32>(Tags.size() - I);
      // Picks among the N tags not yet placed. With three tags and a roll of 0.5, 1.5 truncates to
      // 1, so Tags[0] and Tags[1] swap. The minimum keeps a roll of 1.0 inside the array.
      const int32 K = std::min(static_cast<int32>(FMath::FRand() * static_cast<float>(N)), N - 1);
      std::swap(Tags[I], Tags[I + static_cast<size_t>(K)]);
    }
  }

  TArray<AQD_CampsiteAnchorActor*> Used;
  for (const FGameplayTag& Tag : Tags) {
    const FCandidate* Chosen = PickWeightedCandidate(Candidates[Tag], Used);
    if (!Chosen || !IsValid(Chosen->Anchor)) continue;
    // An anchor that supports several tags would otherwise be handed a second campsite later in
    // this pass.
    Used.push_back(Chosen->Anchor);
    // Copy: claiming can run code that changes what the candidates point into.
    const FCandidate Claim = *Chosen;
    ClaimCampsite(Claim.Anchor, Claim.Data);
  }
}

// Draws one pair with a chance proportional to its weight, ignoring anchors already used in this
// pass. The result points into Pairs and lasts only as long as that array is left unchanged.
const UQD_CampsiteSubsystem::FCandidate* UQD_CampsiteSubsystem::PickWeightedCandidate(
    const TArray<FCandidate>& Pairs, const TArray<AQD_CampsiteAnchorActor*>& UsedAnchors) const {
  auto IsUsed = [&UsedAnchors](const AQD_CampsiteAnchorActor* Anchor) {
    return std::find(UsedAnchors.begin(), UsedAnchors.end(), Anchor) != UsedAnchors.end();
  };
  float Sum = 0.f;
  for (const FCandidate& Pair : Pairs) {
    if (!IsUsed(Pair.Anchor)) Sum += Pair.Data->SelectionWeight;
  }
  // Covers an empty list, all anchors used and weights that add up to nothing; the negated test
  // also catches a sum that is not a number.
  if (!(Sum > 0.f)) return nullptr;
  float R = FMath::FRand() * Sum;
  for (const FCandidate& Pair : Pairs) {
    if (IsUsed(Pair.Anchor)) continue;
    // With weights 1 and 3 the sum is 4. A roll of 0.5 gives R = 2; the first pair leaves 1, the
    // second leaves -2 and is chosen.
    R -= Pair.Data->SelectionWeight;
    if (R <= 0.f) return &Pair;
  }
  return nullptr;
}

void UQD_CampsiteSubsystem::ClaimCampsite(AQD_CampsiteAnchorActor* Anchor, UQD_CampsiteData* Data) {
  // The tag is reserved before anything else, so a claim pass started during loading or activation
  // already sees it as taken.
  ClaimedTags.AddTag(Data->CampsiteTag);
  TArray<FSoftObjectPath> Assets;
  for (const TObjectPtr<UQD_CampsiteOccupantSpec>& Occupant : Data->Occupants) {
    if (IsValid(Occupant.Get())) Occupant->GatherAssetsToLoad(Assets);
  }
  if (Assets.empty()) {
    Anchor->ActivateCampsite(Data);
    return;
  }
  // The callback holds the anchor weakly, as it may be destroyed before the load ends.
  const TWeakObjectPtr<AQD_CampsiteAnchorActor> WeakAnchor(Anchor);
  FPendingCampsiteClaim Claim;
  Claim.AnchorActor = Anchor;
  Claim.CampsiteData = Data;
  Claim.Tag = Data->CampsiteTag;
  PendingClaims.push_back(Claim);
  // The load may complete inside the request; the claim is listed before it can.
  std::shared_ptr<FStreamableHandle> Handle = UAssetManager::GetStreamableManager().RequestAsyncLoad(
      Assets, FStreamableDelegate::CreateWeakLambda(this, [this, WeakAnchor] { OnCampsiteAssetsLoaded(WeakAnchor); }),
      FStreamableManager::DefaultAsyncLoadPriority, false, false, FString());
  // The handle exists only after the request returns. If the load completed inside the request,
  // OnCampsiteAssetsLoaded has already removed the claim and there is no entry left to receive it.
  for (FPendingCampsiteClaim& Pending : PendingClaims) {
    if (Pending.AnchorActor == WeakAnchor && !Pending.LoadHandle) Pending.LoadHandle = Handle;
  }
}

void UQD_CampsiteSubsystem::MarkTagDormant(const FGameplayTag& Tag, const UQD_CampsiteStreamingSettings* Settings) {
  // Any of these leaves the tag free to be claimed again at once.
  if (!Settings || !Settings->CanGoDormant || !(Settings->DormancyDuration > 0.f)) return;
  // A release at 100 s with a duration of 300 s keeps the tag out until 400 s.
  DormantUntil[Tag] = NowSeconds() + Settings->DormancyDuration;
}

void UQD_CampsiteSubsystem::ReleaseCampsite(AQD_CampsiteAnchorActor* Anchor) {
  if (!Anchor || !Anchor->ActiveCampsiteData) return;
  // The tag is copied because deactivation clears the data it is read from. Dormancy must be
  // recorded before DeactivateCampsite, whose change notice runs a claim pass; otherwise that pass
  // could hand the tag straight back to this anchor.
  const FGameplayTag Tag = Anchor->ActiveCampsiteData->CampsiteTag;
  ClaimedTags.RemoveTag(Tag);
  MarkTagDormant(Tag, Anchor->StreamingSettings.Get());
  Anchor->DeactivateCampsite();
}

void UQD_CampsiteSubsystem::OnCampsiteAssetsLoaded(TWeakObjectPtr<AQD_CampsiteAnchorActor> Anchor) {
  const auto Found = std::find_if(PendingClaims.begin(), PendingClaims.end(),
                                  [&Anchor](const FPendingCampsiteClaim& C) { return C.AnchorActor == Anchor; });
  // The claim is gone when its anchor was unregistered in the meantime, and a late callback then
  // has no effect.
  if (Found == PendingClaims.end()) return;
  // The claim is moved out and erased before activation, since code run from there may change
  // PendingClaims and invalidate the iterator.
  FPendingCampsiteClaim Claim = std::move(*Found);
  PendingClaims.erase(Found);
  AQD_CampsiteAnchorActor* AnchorActor = Claim.AnchorActor.Get();
  UQD_CampsiteData* Data = Claim.CampsiteData.Get();
  if (Claim.LoadHandle) Claim.LoadHandle->ReleaseHandle();
  Claim.LoadHandle.reset();
  if (!IsValid(AnchorActor) || !IsValid(Data)) {
    // Uses the tag stored in the claim because the data may no longer exist. The tag does not go
    // dormant, as the campsite was never active, and the new pass can offer it to another anchor.
    ClaimedTags.RemoveTag(Claim.Tag);
    UpdateClaims();
    return;
  }
  AnchorActor->ActivateCampsite(Data);
}

void UQD_CampsiteSubsystem::OnAnchorCampsiteChanged(AQD_CampsiteAnchorActor* Anchor) {
  // The notice also fires on activation. Reacting only to an idle anchor keeps a claim from
  // starting another pass inside the one that made it.
  if (Anchor && !Anchor->ActiveCampsiteData) UpdateClaims();
}

// Does the bookkeeping only and leaves deactivation to the anchor. The anchor has to leave the
// list before the final claim pass, or that pass could claim it again.
void UQD_CampsiteSubsystem::UnregisterAnchor(AQD_CampsiteAnchorActor* Anchor) {
  if (!Anchor) return;
  if (Anchor->ActiveCampsiteData) {
    const FGameplayTag Tag = Anchor->ActiveCampsiteData->CampsiteTag;
    ClaimedTags.RemoveTag(Tag);
    MarkTagDormant(Tag, Anchor->StreamingSettings.Get());
  }
  for (size_t Index = 0; Index < RegisteredAnchorActors.size();) {
    if (RegisteredAnchorActors[Index].Get() == Anchor) {
      // Fills the gap with the last entry, so the order is not kept. The index stays put because
      // the entry moved in has not been checked yet.
      RegisteredAnchorActors[Index] = RegisteredAnchorActors.back();
      RegisteredAnchorActors.pop_back();
    } else {
      ++Index;
    }
  }
  // Walking backwards keeps the remaining indices valid after an erase. A cancelled claim frees
  // its tag without dormancy, so another anchor near a player can take it in the pass below.
  for (size_t Index = PendingClaims.size(); Index-- > 0;) {
    if (PendingClaims[Index].AnchorActor.Get() != Anchor) continue;
    CancelLoad(PendingClaims[Index]);
    // Copied before the erase destroys the claim that holds it.
    const FGameplayTag Tag = PendingClaims[Index].Tag;
    PendingClaims.erase(PendingClaims.begin() + static_cast<std::ptrdiff_t>(Index));
    ClaimedTags.RemoveTag(Tag);
  }
  UpdateClaims();
}

// Draws only while the "Campsites" debug display is on, and changes no claim state.
void UQD_CampsiteSubsystem::OnShowDebugInfo(AHUD* HUD, UCanvas* Canvas, const FDebugDisplayInfo& DisplayInfo) {
  if (!Canvas || !DisplayInfo.IsDisplayOn(FName("Campsites"))) return;
  TArray<FVector> Players;
  GatherPlayerLocations(Players);
  FDisplayDebugManager& Display = Canvas->DisplayDebugManager;
  Display.SetFont(UFont::GetSmallFont());
  auto Line = [&Display](const FLinearColor& Colour, const FString& Text) {
    Display.SetDrawColor(Colour);
    Display.DrawString(Text);
  };
  const FLinearColor Yellow(1, 1, 0), White(1, 1, 1), Cyan(0, 1, 1), Green(0, 1, 0), Blue(0, 0, 1);

  struct FClaimed {
    const AQD_CampsiteAnchorActor* Anchor;
    double Distance;
  };
  TArray<FClaimed> Claimed;
  for (const TObjectPtr<AQD_CampsiteAnchorActor>& Anchor : RegisteredAnchorActors) {
    if (!IsValid(Anchor.Get()) || !Anchor->ActiveCampsiteData) continue;
    // With no players the distance is -1, a marker that keeps the largest double out of the text.
    double Nearest = Players.empty() ? -1.0 : std::numeric_limits<double>::max();
    for (const FVector& Player : Players) Nearest = std::min(Nearest, (Player - Anchor->GetAnchorLocation()).Size());
    Claimed.push_back({Anchor.Get(), Nearest});
  }
  std::stable_sort(Claimed.begin(), Claimed.end(), [](const auto& A, const auto& B) { return A.Distance < B.Distance; });
  const int32 NumAnchors = static_cast<int32>(RegisteredAnchorActors.size());
  const int32 NumClaimed = static_cast<int32>(Claimed.size());
  const int32 NumPending = static_cast<int32>(PendingClaims.size());

  Line(Yellow, "--- Campsite Subsystem ---");
  Line(White, FString::Printf("Players tracked: %d", static_cast<int32>(Players.size())));
  Line(White, FString::Printf("Anchors: %d  (Claimed %d / Pending %d / Idle %d)", NumAnchors, NumClaimed, NumPending,
                              std::max(0, NumAnchors - NumPending - NumClaimed)));
  Line(White, FString::Printf("Claimed tags: %s", *ClaimedTags.ToStringSimple()));
  Line(Cyan, FString::Printf("--- Claimed (%d) ---", NumClaimed));
  for (const FClaimed& Entry : Claimed) {
    const UQD_CampsiteData* Data = Entry.Anchor->ActiveCampsiteData.Get();
    const double ReleaseRadius = Entry.Anchor->StreamingSettings ? Entry.Anchor->StreamingSettings->ReleaseRadius : 0.0;
    // World units are centimetres: a player 5000 away from an anchor with release radius 20000
    // shows a distance of 50m and a release in 150m.
    const double Metres = Entry.Distance * 0.01;
    Line(Green, FString::Printf("[%s]  %s (Tag: %s) (Distance: %.0fm) (Release In: %.0fm)", *Entry.Anchor->GetName(),
                                *Data->GetName(), *Data->CampsiteTag.ToString(), Metres,
                                (ReleaseRadius - Entry.Distance) * 0.01));
  }
  Line(Cyan, FString::Printf("--- Pending (%d) ---", NumPending));
  for (const FPendingCampsiteClaim& Claim : PendingClaims) {
    // The claim's reference is weak, so the anchor may be gone while its claim is still listed.
    const AQD_CampsiteAnchorActor* Anchor = Claim.AnchorActor.Get();
    const float Progress = Claim.LoadHandle ? Claim.LoadHandle->GetProgress() : 0.f;
    Line(Yellow, FString::Printf("  [%s]  %s  (%.0f%%)", Anchor ? *Anchor->GetName() : "<lost>", *Claim.Tag.ToString(),
                                 Progress * 100.0));
  }
  Line(Cyan, FString::Printf("--- Dormant Tags (%d) ---", static_cast<int32>(DormantUntil.size())));
  TArray<std::pair<FGameplayTag, float>> Dormant(DormantUntil.begin(), DormantUntil.end());
  std::stable_sort(Dormant.begin(), Dormant.end(), [](const auto& A, const auto& B) { return A.second < B.second; });
  const float Now = NowSeconds();
  for (const auto& [Tag, Until] : Dormant) {
    // Entries that ran out since the last pass are still in the map and are not shown.
    if (Until - Now > 0.f) Line(Blue, FString::Printf("  %s  ->  %.1fs remaining", *Tag.ToString(), Until - Now));
  }
}
