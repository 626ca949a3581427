#include "KestruneGame/Data/Characters/Identity/QD_EncounterSpawner.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "Framework/AssetManager.h"
#include "Framework/Character.h"
#include "KestruneGame/Character/QD_CharacterSpawningSubsystem.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Core/QD_GroundSettle.h"
#include "KestruneGame/Core/QD_WorldFunctionLibrary.h"
#include "Object/Reflection.h"
#include "PCG/PCGComponent.h"
#include "PCG/PCGGraph.h"
#include "Physics/CollisionQueries.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "QD_SpatialPointsWorldSubsystem.h"
#include "Render/TextRenderComponent.h"
#include "Voxel/VoxelCollisionInvokerComponent.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_EncounterDeveloperSettings, KestruneGame) {
  R.Config("Encounter");
  QD_PROPERTY(R, EncounterPCGPointGenerationGraph, CPF_Config | CPF_Edit);
  QD_PROPERTY(R, EncounterBudgetData, CPF_Config | CPF_Edit);
}

QD_IMPLEMENT_CLASS(AQD_EncounterSpawner, KestruneGame) {
  QD_PROPERTY(R, Descriptor, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, BudgetData, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, SpawnPoints, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, EncounterTier, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, DebugSpawnCycling, CPF_Edit);
  QD_PROPERTY(R, DebugTimeBetweenRefreshes, CPF_Edit);
  QD_PROPERTY(R, DebugTextRender, CPF_BlueprintVisible);
  QD_FUNCTION(R, RefreshEncounter, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, SpawnEncounterCharacters, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, ClearSpawnedCharacters, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, OnWorldReady, FUNC_Native);
}

QD_IMPLEMENT_CLASS(AQD_EncounterPOISpawner, KestruneGame) {
  QD_PROPERTY(R, GenerateInsideExclusionSpline, CPF_Edit);
  QD_PROPERTY(R, GenerationPointDistance, CPF_Edit);
  QD_PROPERTY(R, ShowDebug, CPF_Edit);
  QD_PROPERTY(R, PCGPointGenerationGraph, CPF_Edit);
  QD_PROPERTY(R, PCGComponent, CPF_Transient);
  QD_PROPERTY(R, SpawnPointComponent, CPF_Edit);
  QD_PROPERTY(R, VoxelCollisionInvoker, CPF_Edit);
}

// ---- Spawner ------------------------------------------------------------------------------

AQD_EncounterSpawner::AQD_EncounterSpawner() {
  PrimaryActorTick.bCanEverTick = true;
  PrimaryActorTick.bStartWithTickEnabled = false;
  DebugTextRender = CreateDefaultSubobject<UTextRenderComponent>("DebugTextRender");
  DebugTextRender->SetupAttachment(GetRootComponent());
  DebugTextRender->SetRelativeLocation(FVector(0.0, 0.0, 350.0));
  DebugTextRender->SetHorizontalAlignment(EHorizTextAligment::EHTA_Right);
  DebugTextRender->SetWorldSize(150.f);
  DebugTextRender->SetVisibility(false);
}

void AQD_EncounterSpawner::BeginPlay() {
  Super::BeginPlay();
  if (!HasAuthority()) return;
  // The terrain's collision stands once the world's start-up is over.
  UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(GetWorld());
  if (Barrier && !Barrier->IsWorldReady()) {
    if (Barrier->GetStartupFailure().IsEmpty()) Barrier->OnWorldReady.AddUniqueDynamic(this, &AQD_EncounterSpawner::OnWorldReady);
    return;
  }
  OnWorldReady();
}

void AQD_EncounterSpawner::OnWorldReady() {
  if (UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(GetWorld())) {
    Barrier->OnWorldReady.RemoveDynamic(this, &AQD_EncounterSpawner::OnWorldReady);
  }
  SettleOnGround();
  LoadBudgetData();
}

void AQD_EncounterSpawner::SettleOnGround() {
  // From above: a place under the generated surface is inside the terrain, where the ground
  // check would find ground but a character would fall through it. A place above the ground
  // within the ground check's reach is kept, as authored.
  const FVector At = GetActorLocation();
  const std::optional<FVector> Ground = QD_GroundSettle::FindGround(GetWorld(), At, GroundSearchDistance);
  if (!Ground) return;
  const double Above = At.Z - Ground->Z;
  if (Above < -SettledTolerance || Above > GroundCheckReach) SetActorLocation(*Ground);
}

void AQD_EncounterSpawner::LoadBudgetData() {
  const TSoftObjectPtr<UQD_EncounterBudgetData>& Soft = GetDefault<UQD_EncounterDeveloperSettings>()->EncounterBudgetData;
  if (UQD_EncounterBudgetData* Loaded = Soft.Get()) {
    BudgetData = Loaded;
    RefreshEncounter();
    return;
  }
  BudgetData = nullptr;
  if (Soft.IsNull()) return;
  const TWeakObjectPtr<AQD_EncounterSpawner> WeakThis(this);
  const FSoftObjectPath Path = Soft.ToSoftObjectPath();
  UAssetManager::GetStreamableManager().RequestAsyncLoad(Path, FStreamableDelegate::CreateLambda([WeakThis, Path] {
    AQD_EncounterSpawner* Self = WeakThis.Get();
    if (!IsValid(Self)) return;
    Self->BudgetData = Cast<UQD_EncounterBudgetData>(Path.ResolveObject());
    if (IsValid(Self->BudgetData.Get())) Self->RefreshEncounter();
  }));
}

void AQD_EncounterSpawner::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  if (UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(GetWorld())) {
    Barrier->OnWorldReady.RemoveDynamic(this, &AQD_EncounterSpawner::OnWorldReady);
  }
  Super::EndPlay(EndPlayReason);
  if (!HasAuthority()) return;
  if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(GroundRetryHandle);
  ClearSpawnedCharacters();
}

uint32 AQD_EncounterSpawner::ComputeEncounterTier(const FVector& Location) {
  const double Distance = std::sqrt(Location.X * Location.X + Location.Y * Location.Y);
  return static_cast<uint32>(std::min(4.0, std::floor(Distance / 30000.0)));
}

const FQD_EncounterTier* AQD_EncounterSpawner::FindTier() const {
  const UQD_EncounterBudgetData* Data = BudgetData.Get();
  if (!IsValid(Data) || EncounterTier >= Data->EncounterTiers.size()) return nullptr;
  return &Data->EncounterTiers[EncounterTier];
}

void AQD_EncounterSpawner::RefreshEncounter() {
  GenerateSpawnPoints();
  if (UQD_WorldFunctionLibrary::IsInMainLevel(this)) EncounterTier = ComputeEncounterTier(GetActorLocation());
  const FQD_EncounterTier* Tier = FindTier();
  SelectEncounterCharacters(BudgetData.Get(), Tier ? Tier->TierBudget : 0u,
                            Tier ? Tier->ClassLimitations : TArray<FQD_EncounterTierClassLimitation>());
  GroundRetries = 0;
  SpawnEncounterCharacters();
  if (DebugSpawnCycling) {
    SetActorTickEnabled(true);
    DebugTextRender->SetVisibility(true);
  } else {
    DebugTextRender->SetVisibility(false);
  }
}

void AQD_EncounterSpawner::GenerateSpawnPoints() {
  if (!UQD_WorldFunctionLibrary::IsInMainLevel(this)) {
    if (SpawnPoints.empty()) {
      const USceneComponent* Root = GetRootComponent();
      SpawnPoints.push_back(Root ? Root->GetComponentTransform() : FTransform::Identity);
    }
    return;
  }
  SpawnPoints.clear();
  const UQD_SpatialPointsWorldSubsystem* Points = UQD_SpatialPointsWorldSubsystem::Get(this);
  if (!Points) return;
  TArray<FQD_SpatialPoint> Found;
  Points->QuerySpatialPointsInRadius(GetActorLocation(), 1000.f, Found);
  for (const FQD_SpatialPoint& Point : Found) SpawnPoints.emplace_back(Point.Bounds.GetCenter());
}

void AQD_EncounterSpawner::SelectEncounterCharacters(const UQD_EncounterBudgetData* InBudgetData, uint32 Budget,
                                                     const TArray<FQD_EncounterTierClassLimitation>& ClassLimitations) {
  Descriptor.EncounterCharacters.clear();
  if (!InBudgetData || Budget == 0) return;
  TArray<FQD_EncounterCharacter> Picks;
  UQD_EncounterBudgetData::SelectEncounterCharacters(InBudgetData, Picks, Budget, ClassLimitations, PlannedPicks,
                                                     MaximumPicks);
  for (const FQD_EncounterCharacter& Pick : Picks) {
    if (Pick.CharacterTag.IsValid()) Descriptor.EncounterCharacters.push_back(Pick);
  }
}

bool AQD_EncounterSpawner::FindGroundUnderSpawnPoints(TArray<FVector>& OutGround) const {
  const UWorld* World = GetWorld();
  OutGround.clear();
  for (const FTransform& Point : SpawnPoints) {
    const FVector Location = Point.GetLocation();
    FHitResult Hit;
    if (!QD::Physics::LineTraceSingleByProfile(World, Hit, Location + FVector(0.0, 0.0, GroundCheckReach),
                                               Location - FVector(0.0, 0.0, GroundCheckReach), FName("Pawn"))) {
      return false;
    }
    OutGround.push_back(Hit.Location);
  }
  return true;
}

void AQD_EncounterSpawner::SpawnEncounterCharacters() {
  const TArray<FQD_EncounterCharacter>& Characters = Descriptor.EncounterCharacters;
  if (Characters.empty() || SpawnPoints.empty()) return;
  while (SpawnPoints.size() < Characters.size()) SpawnPoints.push_back(SpawnPoints.back());

  UWorld* World = GetWorld();
  if (!World) return;
  TArray<FVector> Ground;
  if (!FindGroundUnderSpawnPoints(Ground)) {
    // The ground may still be streaming in: try again later, but not for ever.
    if (GroundRetries >= MaxGroundRetries) {
      UE_LOG(LogKestrune, Warning, "Encounter spawner %s found no ground under its spawn points after %d tries; it spawns nothing.",
             *GetName(), GroundRetries);
      return;
    }
    ++GroundRetries;
    World->GetTimerManager().SetTimer(GroundRetryHandle, this, &AQD_EncounterSpawner::SpawnEncounterCharacters,
                                      GroundRetryDelay, false);
    return;
  }

  const TWeakObjectPtr<AQD_EncounterSpawner> WeakThis(this);
  for (size_t Index = 0; Index < Characters.size(); ++Index) {
    const FQD_EncounterCharacter& Character = Characters[Index];
    FCharacterSpawnRequest Request;
    Request.CharacterTag = Character.CharacterTag;
    Request.CharacterSpawnTarget.TargetType = ECharacterSpawnTargetType::Location;
    // On the ground the check found: a point authored beside the spawner over sloping terrain
    // would otherwise leave its character in the air or in the hill.
    Request.CharacterSpawnTarget.TargetLocation = Ground[Index];
    Request.CharacterSpawnTarget.TargetRotation = SpawnPoints[Index].Rotator();
    Request.UseRotationForSpawning = true;
    Request.DeferredSpawning = true;
    Request.SpawnSameFrame = false;
    const uint8 Tier = Character.CharacterTier;
    Request.OnCharacterSpawned =
        FQD_OnCharacterSpawnedNative::CreateLambda([WeakThis, Tier](FGameplayTag Tag, ACharacter* Actor, int32 Handle) {
          if (AQD_EncounterSpawner* Self = WeakThis.Get()) Self->OnCharacterSpawned(Tag, Actor, Handle, Tier);
        });
    Request.OnCharacterSpawnFailed = FQD_OnCharacterSpawnFailed::CreateLambda([WeakThis](int32 Handle) {
      if (AQD_EncounterSpawner* Self = WeakThis.Get()) Self->OnCharacterSpawnFailed(Handle);
    });
    const FQD_CharacterSpawnHandle Handle = UQD_CharacterSpawningSubsystem::RequestCharacterSpawn(Request, this);
    PendingSpawnHandles.push_back(Handle.HandleId);
  }
}

void AQD_EncounterSpawner::OnCharacterSpawned(FGameplayTag SpawnTag, ACharacter* Actor, int32 Handle, uint8 CharacterTier) {
  SpawnedCharacters.push_back(Actor);
  const FQD_EncounterTier* Tier = FindTier();
  BP_OnCharacterSpawned(Actor, static_cast<float>(CharacterTier) * 0.5f, Tier ? Tier->VuzareBuff : 0.f);
  std::erase(PendingSpawnHandles, Handle);
  if (IsValid(Actor) && !Actor->HasFinishedSpawning()) Actor->FinishSpawning(FTransform::Identity, /*bIsDefaultTransform=*/true);
  if (PendingSpawnHandles.empty()) BP_OnEncounterFullySpawned();
}

void AQD_EncounterSpawner::OnCharacterSpawnFailed(int32 Handle) {
  // A failed request will never arrive; it must not hold the group's completion.
  std::erase(PendingSpawnHandles, Handle);
}

void AQD_EncounterSpawner::ClearSpawnedCharacters() {
  for (const TWeakObjectPtr<AActor>& Character : SpawnedCharacters) {
    if (AActor* Live = Character.Get(); IsValid(Live)) Live->Destroy();
  }
  SpawnedCharacters.clear();
  const TArray<int32> Pending = std::move(PendingSpawnHandles);
  PendingSpawnHandles.clear();
  for (int32 Handle : Pending) UQD_CharacterSpawningSubsystem::CancelCharacterSpawnRequest(Handle, this);
}

void AQD_EncounterSpawner::Tick(float DeltaSeconds) {
  Super::Tick(DeltaSeconds);
  if (!HasAuthority() || !DebugSpawnCycling || !IsValid(BudgetData.Get())) return;
  DebugCountdown -= DeltaSeconds;
  const FQD_EncounterTier* Tier = FindTier();
  DebugTextRender->SetText(FText::FromString(FString::Printf("Tier: %u Budget: %u", EncounterTier, Tier ? Tier->TierBudget : 0u)));
  if (DebugCountdown > 0.f) return;
  DebugCountdown = DebugTimeBetweenRefreshes;
  ClearSpawnedCharacters();
  SelectEncounterCharacters(BudgetData.Get(), Tier ? Tier->TierBudget : 0u,
                            Tier ? Tier->ClassLimitations : TArray<FQD_EncounterTierClassLimitation>());
  GroundRetries = 0;
  SpawnEncounterCharacters();
}

// ---- Point-of-interest spawner --------------------------------------------------------------

AQD_EncounterPOISpawner::AQD_EncounterPOISpawner() {
  PrimaryActorTick.bCanEverTick = false;
  SpawnPointComponent = CreateDefaultSubobject<UQD_EncounterSpawnPointComponent>("Spawn Point Component");
  VoxelCollisionInvoker = CreateDefaultSubobject<UVoxelCollisionInvokerComponent>("Voxel Collision Invoker");
  VoxelCollisionInvoker->SetupAttachment(GetRootComponent());
  VoxelCollisionInvoker->bEnabled = false;
}

void AQD_EncounterPOISpawner::PostInitProperties() {
  Super::PostInitProperties();
  if (HasAnyFlags(RF_ClassDefaultObject)) return;
  if (UBrushComponent* Brush = GetBrushComponent()) {
    // Placed spawners are markers only: nothing collides with or overlaps them.
    Brush->SetCollisionProfileName(FName("NoCollision"));
    Brush->SetGenerateOverlapEvents(false);
  }
}

void AQD_EncounterPOISpawner::BeginPlay() {
  Super::BeginPlay();
  const UBrushComponent* Brush = GetBrushComponent();
  if (IsValid(Brush) && VoxelCollisionInvoker) {
    const FVector Scale = Brush->GetComponentTransform().GetScale3D().GetAbs();
    VoxelCollisionInvoker->bEnabled = true;
    VoxelCollisionInvoker->Radius = static_cast<float>((Brush->BrushBounds.GetExtent() * Scale).Size());
  }
}

void AQD_EncounterPOISpawner::GenerateSpawnPoints() {
  const TArray<FQD_EncounterSpawnPoint>* Stored = SpawnPointComponent ? &SpawnPointComponent->StoredSpawnPoints : nullptr;
  if (!Stored || Stored->empty()) {
    Super::GenerateSpawnPoints();
    return;
  }
  SpawnPoints.clear();
  const FVector Origin = GetActorLocation();
  for (const FQD_EncounterSpawnPoint& Point : *Stored) SpawnPoints.emplace_back(Point.SpawnPointBounds.GetCenter() + Origin);
}
