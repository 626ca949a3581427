/*
 * Connects an actor to the significance manager and turns the grades it computes into a level and
 * script events. Play start builds the threshold table and registers two callbacks; the manager
 * calls the first to grade the owner for a viewpoint and the second to report the result. The
 * grades are the exact values 0, 1 and 2, which both callbacks rely on. Play end removes the
 * registration.
 */
#include "KestruneGame/Character/KestruneSignificanceComponent.h"

#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Framework/Pawn.h"
#include "World/SceneComponent.h"
#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_ENUM(ESignificanceLevel, KestruneGame) {
  E.Value("LowSignificance", int64(ESignificanceLevel::LowSignificance));
  E.Value("MediumSignificance", int64(ESignificanceLevel::MediumSignificance));
  E.Value("HighSignificance", int64(ESignificanceLevel::HighSignificance));
}
QD_IMPLEMENT_ENUM(EWasRecentlyRenderedBehaviour, KestruneGame) {
  E.Value("None", int64(EWasRecentlyRenderedBehaviour::None));
  E.Value("ForceHighest", int64(EWasRecentlyRenderedBehaviour::ForceHighest));
  E.Value("PreventLowest", int64(EWasRecentlyRenderedBehaviour::PreventLowest));
}

QD_IMPLEMENT_CLASS(UKestruneSignificanceComponent, KestruneGame) {
  QD_PROPERTY(R, OnEnterLowTreshold, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnEnterMediumTreshold, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnEnterHighTreshold, CPF_BlueprintAssignable);
  QD_PROPERTY(R, SignificanceLevel, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, LowSignificanceThreshold, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, MediumSignificanceThreshold, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, HighSignificanceThreshold, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, ShouldRecentlyRenderedAlterSignificance, CPF_Edit);
  QD_PROPERTY(R, RenderThreshold, CPF_Edit | CPF_BlueprintVisible);
  QD_FUNCTION(R, UnregisterSignificanceComponent, FUNC_Native,
             {"Actor"});
}

void UKestruneSignificanceComponent::BeginPlay() {
  Super::BeginPlay();
  // Later edits to the three distance properties have no effect, because the table is copied once
  // here. The order matters: the front entry is taken as the highest grade, and the scan expects
  // distances to grow.
  Thresholds = {{2.f, HighSignificanceThreshold}, {1.f, MediumSignificanceThreshold}, {0.f, LowSignificanceThreshold}};
  USignificanceManager* Manager = USignificanceManager::Get(GetWorld());
  if (!Manager || !GetOwner()) return;
  // The manager keeps the callbacks, so they hold a weak pointer; if the component has gone, the
  // grade is 0 and the report is dropped.
  TWeakObjectPtr<UKestruneSignificanceComponent> Weak(this);
  // The component's name is the registration tag, which PostSignificance compares before it
  // reacts.
  Manager->RegisterObject(
      GetOwner(), GetFName(),
      [Weak](USignificanceManager::FManagedObjectInfo* Info, const FTransform& View) {
        const UKestruneSignificanceComponent* Self = Weak.Get();
        return Self ? Self->CalculateSignificance(Info, View) : 0.f;
      },
      USignificanceManager::EPostSignificanceType::Sequential,
      [Weak](USignificanceManager::FManagedObjectInfo* Info, float Old, float New, bool bFinal) {
        if (UKestruneSignificanceComponent* Self = Weak.Get()) Self->PostSignificance(Info, Old, New, bFinal);
      });
}

void UKestruneSignificanceComponent::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  if (USignificanceManager* Manager = USignificanceManager::Get(GetWorld())) Manager->UnregisterObject(GetOwner());
  Super::EndPlay(EndPlayReason);
}

// With the default distances 2500, 5000 and 8000, an owner at 2500 grades 2, at 3000 grades 1, and
// at 6000 or 9000 grades 0.
float UKestruneSignificanceComponent::CalculateSignificance(USignificanceManager::FManagedObjectInfo*,
                                                            const FTransform& Viewpoint) const {
  // Before BeginPlay the table is empty, and the accesses below need at least one entry.
  if (Thresholds.empty()) return 0.f;
  const AActor* Owner = GetOwner();
  const USceneComponent* Root = Owner ? Owner->GetRootComponent() : nullptr;
  const FVector Location = Root ? Root->GetComponentLocation() : FVector::ZeroVector;
  const double Distance = FVector::Dist(Location, Viewpoint.GetLocation());
  const auto* Pawn = Cast<APawn>(Owner);
  // On a client, a player-controlled pawn gets the top grade at any distance.
  if (Pawn && Pawn->IsPlayerControlled() && Pawn->GetNetMode() == NM_Client) return Thresholds.front().first;
  size_t Count = Thresholds.size();
  const bool bRendered = QD::Rendering::WasRecentlyRendered(Owner, 0.2f);
  if (ShouldRecentlyRenderedAlterSignificance == EWasRecentlyRenderedBehaviour::ForceHighest && bRendered &&
      Distance < RenderThreshold) {
    return Thresholds.front().first;
  }
  if (ShouldRecentlyRenderedAlterSignificance == EWasRecentlyRenderedBehaviour::PreventLowest && bRendered &&
      Distance < RenderThreshold && Count > 1) {
    // Hides the lowest entry from the rest of the method. A rendered owner at 9000 then has 5000
    // as its last threshold and grades 1 instead of 0.
    --Count;
  }
  // Anything at or past the last remaining threshold takes that entry's grade.
  if (Distance >= Thresholds[Count - 1].second) return Thresholds[Count - 1].first;
  for (size_t Index = 0; Index < Count; ++Index) {
    // The first threshold not below the distance wins, so a distance equal to a threshold gets the
    // nearer grade.
    if (Thresholds[Index].second >= Distance) return Thresholds[Index].first;
  }
  return Thresholds[Count - 1].first;
}

void UKestruneSignificanceComponent::PostSignificance(USignificanceManager::FManagedObjectInfo* ObjectInfo, float,
                                                      float NewSignificance, bool bFinal) {
  // Final reports, other tags and unchanged grades are ignored. LastSignificance starts at -1,
  // which no grade equals, so the first report is announced even when it is Low.
  if (bFinal || !ObjectInfo || ObjectInfo->GetTag() != GetFName() || NewSignificance == LastSignificance) return;
  LastSignificance = NewSignificance;
  const AActor* Owner = GetOwner();
  const FString OwnerName = Owner ? Owner->GetName() : FString("None");
  // Exact float comparison works because the grades are copied from the table and never
  // calculated. The level is set before the broadcast, so handlers read the new one.
  if (NewSignificance == 0.f) {
    SignificanceLevel = ESignificanceLevel::LowSignificance;
    OnEnterLowTreshold.Broadcast();
    UE_LOG(LogQDSignificance, Verbose, "Entered LOW significance: %s", *OwnerName);
  } else if (NewSignificance == 1.f) {
    SignificanceLevel = ESignificanceLevel::MediumSignificance;
    OnEnterMediumTreshold.Broadcast();
    UE_LOG(LogQDSignificance, Verbose, "Entered MEDIUM significance: %s", *OwnerName);
  } else if (NewSignificance == 2.f) {
    SignificanceLevel = ESignificanceLevel::HighSignificance;
    OnEnterHighTreshold.Broadcast();
    UE_LOG(LogQDSignificance, Verbose, "Entered HIGH significance: %s", *OwnerName);
  }
}

void UKestruneSignificanceComponent::UnregisterSignificanceComponent(AActor* Actor) {
  // As a destroyed-event handler it only clears that event's bindings; the component stays
  // registered with the manager (end of play unregisters it).
  if (Actor && Actor->OnDestroyed.IsBound()) Actor->OnDestroyed.Clear();
}
