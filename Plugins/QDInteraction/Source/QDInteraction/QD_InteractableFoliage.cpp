/*
 * Supplies actors that stand in for single mesh instances and keeps track of which instance has
 * one. A snapshot compares its sorted index list with a wanted one, hands back the actors of
 * dropped indices and asks the pool for those still lacking. The pool reuses an idle actor with
 * the same mesh or spawns a new one, and takes it back with its link to the instance cleared.
 * Index lists must be sorted and free of duplicates before two snapshots are compared or merged.
 */
#include "QD_InteractableFoliage.h"

#include <algorithm>

#include "Core/Console.h"
#include "Framework/DebugDrawRecorder.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Physics/CollisionTypes.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY(LogInteractableFoliageActorPool)

namespace {
TAutoConsoleVariable<int32> CVarShowPoolState("ks.Interactable.ShowPoolState", 0, "0: Off, 1: OnScreen");
TAutoConsoleVariable<int32> CVarLogPoolState("ks.Interactable.LogPoolState", 0, "0: Off, 1: OnScreen");
TAutoConsoleVariable<bool> CVarShowFoliageActor("ks.Interactable.ShowFoliageActor", false,
                                                "Toggles the OwnerOnlySee boolean. True to show the mesh, false to hide it");
// Every pool state message is sent under this one key.
constexpr uint64 PoolStateMessageKey = 0x51F0'11A6'E000'0001ull;
}  // namespace

QD_IMPLEMENT_CLASS(AQD_InteractableFoliage, QDInteraction) {
  QD_PROPERTY(R, MeshComponent, CPF_BlueprintVisible);
  QD_PROPERTY(R, InstancedStaticMeshComponent, CPF_BlueprintVisible);
  QD_PROPERTY(R, Index, CPF_BlueprintVisible);
}
QD_IMPLEMENT_STRUCT(FPooledFoliageActors, QDInteraction) { QD_PROPERTY(R, Actors); }
QD_IMPLEMENT_CLASS(UQD_InteractableFoliageActorPool, QDInteraction) { QD_PROPERTY(R, SpawnedCount); }
QD_IMPLEMENT_STRUCT(FMeshInstancedSnapshots, QDInteraction) {
  QD_PROPERTY(R, Indices);
  QD_PROPERTY(R, InteractableFoliage);
}
QD_IMPLEMENT_STRUCT(FInstancedMeshInteractableData, QDInteraction) {
  QD_PROPERTY(R, Actor, CPF_BlueprintVisible);
  QD_PROPERTY(R, MeshInstancedSnapshots, CPF_BlueprintVisible);
}

AQD_InteractableFoliage::AQD_InteractableFoliage() {
  PrimaryActorTick.bCanEverTick = false;
  MeshComponent = CreateDefaultSubobject<UStaticMeshComponent>("MeshComponent");
  SetRootComponent(MeshComponent.Get());
  UStaticMeshComponent* Mesh = MeshComponent.Get();
  Mesh->SetCollisionProfileName("NoCollision");
  // Ignoring all channels has to come first: the block on ECC_Visibility set further down is then
  // the one exception.
  Mesh->BodyInstance.Responses.SetAllChannels(ECR_Ignore);
  Mesh->SetHiddenInGame(true, false);
  // Query-only, blocking visibility alone: traces find it, nothing collides with it.
  Mesh->SetCollisionProfileName("Custom");
  Mesh->BodyInstance.SetCollisionProfileName("Custom");
  Mesh->BodyInstance.SetCollisionEnabled(ECollisionEnabled::QueryOnly);
  Mesh->SetCollisionEnabled(ECollisionEnabled::QueryOnly);
  Mesh->BodyInstance.Responses.SetResponse(ECC_Visibility, ECR_Block);
  Mesh->SetGenerateOverlapEvents(true);
}

void AQD_InteractableFoliage::BeginPlay() {
  Super::BeginPlay();
  // The console variable is read once, when play begins for the actor. Changing it later does not
  // reach actors already spawned, including those reused from the pool.
  if (MeshComponent) MeshComponent->SetOnlyOwnerSee(!CVarShowFoliageActor.GetValueOnGameThread());
}

void AQD_InteractableFoliage::GetComponentAndIndex(UInstancedStaticMeshComponent*& OutComponent, int32& OutIndex) const {
  OutComponent = InstancedStaticMeshComponent.Get();
  OutIndex = Index;
}

// Prefers the mesh of the linked component and falls back to the actor's own. ReleaseActor depends
// on the fallback, because it has cleared the link by the time it asks.
UStaticMesh* AQD_InteractableFoliage::GetMesh() const {
  if (const UInstancedStaticMeshComponent* Component = InstancedStaticMeshComponent.Get(); IsValid(Component)) {
    return Component->GetStaticMesh();
  }
  return MeshComponent ? MeshComponent->GetStaticMesh() : nullptr;
}

// ---- Pool -------------------------------------------------------------------------------------

UQD_InteractableFoliageActorPool::UQD_InteractableFoliageActorPool() { Pool.reserve(32); }

void UQD_InteractableFoliageActorPool::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  // Pool is not among the registered properties, so the idle actors are reported here to keep them
  // from being collected.
  for (auto& [Mesh, Entry] : Pool) Collector.AddReferencedObjects(Entry.Actors);
}

void UQD_InteractableFoliageActorPool::SetUp(AQD_InteractableFoliage* Actor, UInstancedStaticMeshComponent* Component,
                                             int32 InstanceIndex, const FTransform& WorldTransform) {
  if (!IsValid(Component) || !IsValid(Component->GetStaticMesh())) return;
  Actor->MeshComponent->SetStaticMesh(Component->GetStaticMesh());
  Actor->InstancedStaticMeshComponent = Component;
  Actor->Index = InstanceIndex;
  Actor->SetActorTransform(WorldTransform);
}

// Tries the idle actors of the component's current mesh first and spawns only when none is usable.
// Returns null without a valid component, without a world or when spawning fails, so callers must
// check the result.
AQD_InteractableFoliage* UQD_InteractableFoliageActorPool::AcquireActor(UInstancedStaticMeshComponent* Component,
                                                                        int32 InstanceIndex, const FTransform& WorldTransform) {
  if (!IsValid(Component)) return nullptr;
  auto Found = Pool.find(Component->GetStaticMesh());
  if (Found != Pool.end()) {
    auto& Actors = Found.value().Actors;
    while (!Actors.empty()) {
      AQD_InteractableFoliage* Actor = Actors.back().Get();
      // Taken off the list before the validity check, so a destroyed actor is dropped for good.
      // With A and a destroyed B in the list, B is popped and skipped, then A is returned.
      Actors.pop_back();
      if (!IsValid(Actor)) continue;
      SetUp(Actor, Component, InstanceIndex, WorldTransform);
      // Undoes the switch-off in ReleaseActor, and only after SetUp has moved the actor away from
      // the origin.
      Actor->SetActorEnableCollision(true);
      ShowPoolState();
      return Actor;
    }
  }
  UWorld* World = GetWorld();
  if (!World) return nullptr;
  FActorSpawnParameters Params;
  Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
  // Deferred, so that mesh, component link and index are already in place when FinishSpawning
  // completes the actor.
  Params.bDeferConstruction = true;
  auto* Actor = World->SpawnActor<AQD_InteractableFoliage>(Params);
  if (!Actor) return nullptr;
  SetUp(Actor, Component, InstanceIndex, WorldTransform);
  Actor->FinishSpawning(WorldTransform);
  ++SpawnedCount;
  ShowPoolState();
  return Actor;
}

void UQD_InteractableFoliageActorPool::ReleaseActor(AQD_InteractableFoliage* Actor) {
  if (!IsValid(Actor)) return;
  Actor->InstancedStaticMeshComponent = nullptr;
  Actor->Index = -1;
  Actor->SetActorLocation(FVector::ZeroVector);
  // At the origin an idle actor would otherwise block visibility traces there.
  Actor->SetActorEnableCollision(false);
  // The link was cleared above, so this is the mesh the actor itself carries. It is filed under
  // that mesh even if the component has been given another one since.
  UStaticMesh* Mesh = Actor->GetMesh();
  // Without a mesh there is no key to file the actor under, so it cannot be pooled.
  if (!IsValid(Mesh)) {
    Actor->Destroy();
    return;
  }
  Pool[Mesh].Actors.push_back(Actor);
  ShowPoolState();
}

// Lists the meshes with the most idle actors first. With 3 and 5 idle actors for two meshes and 10
// spawned, the head line reads UniqueMeshes=2 PooledCount=8/10 and the mesh with 5 follows. A mesh
// whose actors are all in use keeps its entry and shows 0.
FString UQD_InteractableFoliageActorPool::DescribePoolState() const {
  int32 Idle = 0;
  TArray<std::pair<int32, FString>> Lines;
  for (const auto& [Mesh, Entry] : Pool) {
    const int32 Count = Num(Entry.Actors);
    Idle += Count;
    Lines.push_back({Count, IsValid(Mesh) ? Mesh->GetName() : FString("<InvalidMesh>")});
  }
  std::stable_sort(Lines.begin(), Lines.end(), [](const auto& A, const auto& B) { return A.first > B.first; });
  FString Text = FString::Printf("[Pool:] UniqueMeshes=%d PooledCount=%d/%d\n", Num(Pool), Idle, SpawnedCount);
  for (size_t I = 0; I < Lines.size(); ++I) {
    if (I > 0) Text += "\n";
    Text += FString::Printf("%6d  %s", Lines[I].first, *Lines[I].second);
  }
  return Text;
}

void UQD_InteractableFoliageActorPool::ShowPoolState() const {
  if (CVarShowPoolState.GetValueOnGameThread() == 0) return;
  AddOnScreenDebugMessage(PoolStateMessageKey, 2.f, FColor::Cyan, DescribePoolState());
}

// ---- Snapshots --------------------------------------------------------------------------------

void FMeshInstancedSnapshots::SanitizeIndices(int32 InstanceCount) {
  // Drops indices outside 0 to InstanceCount - 1, then sorts, because unique removes only
  // neighbouring duplicates. With a count of 6, {5, 2, 2, -1, 9} becomes {2, 5}; a count of 0
  // empties the list.
  std::erase_if(Indices, [InstanceCount](int32 I) { return I < 0 || I >= InstanceCount; });
  std::sort(Indices.begin(), Indices.end());
  Indices.erase(std::unique(Indices.begin(), Indices.end()), Indices.end());
}

// Intersects the two lists in one pass and releases the actors of indices missing from Other. J
// only moves forward, so both lists must be in ascending order. With {1, 3, 5} here and {3, 4, 5}
// in Other, index 1 is released and {3, 5} stays.
void FMeshInstancedSnapshots::KeepIndicesIn(const FMeshInstancedSnapshots& Other, UQD_InteractableFoliageActorPool* ActorPool) {
  TArray<int32> Common;
  size_t J = 0;
  for (const int32 Index : TArray<int32>(Indices)) {
    while (J < Other.Indices.size() && Other.Indices[J] < Index) ++J;
    if (J < Other.Indices.size() && Other.Indices[J] == Index) Common.push_back(Index);
    else ReleaseIndex(Index, ActorPool);
  }
  Indices = std::move(Common);
}

void FMeshInstancedSnapshots::MergeIndices(const FMeshInstancedSnapshots& Other) {
  TArray<int32> Union;
  // Needs both lists sorted. An index repeated inside one input would survive the union, hence the
  // unique step after it.
  std::set_union(Indices.begin(), Indices.end(), Other.Indices.begin(), Other.Indices.end(), std::back_inserter(Union));
  Union.erase(std::unique(Union.begin(), Union.end()), Union.end());
  Indices = std::move(Union);
}

// Gives each index a live actor and leaves existing live ones alone, so it can be called again at
// no cost to them. When no actor can be acquired no entry is made, and the next call tries that
// index again.
void FMeshInstancedSnapshots::EnsureActors(UInstancedStaticMeshComponent* Component, UQD_InteractableFoliageActorPool* ActorPool) {
  if (!ActorPool) return;
  for (const int32 Index : Indices) {
    const auto Found = InteractableFoliage.find(Index);
    if (Found != InteractableFoliage.end()) {
      if (IsValid(Found->second.Get())) continue;
      // The recorded actor is no longer valid; its entry is removed before a replacement is
      // acquired.
      ReleaseIndex(Index, ActorPool);
    }
    FTransform Transform = FTransform::Identity;
    if (Component) Component->GetInstanceTransform(Index, Transform, true);
    if (AQD_InteractableFoliage* Actor = ActorPool->AcquireActor(Component, Index, Transform)) InteractableFoliage[Index] = Actor;
  }
}

// Removes the entry whether or not its actor is still valid, and returns true only if it was.
// Indices is left as it is, so the caller has to update that list.
bool FMeshInstancedSnapshots::ReleaseIndex(int32 InstanceIndex, UQD_InteractableFoliageActorPool* ActorPool) {
  const auto Found = InteractableFoliage.find(InstanceIndex);
  if (Found == InteractableFoliage.end()) return false;
  AQD_InteractableFoliage* Actor = Found->second.Get();
  InteractableFoliage.erase(Found);
  const bool bValid = IsValid(Actor);
  if (ActorPool) ActorPool->ReleaseActor(Actor);
  return bValid;
}

void FMeshInstancedSnapshots::ReleaseAll(UQD_InteractableFoliageActorPool* ActorPool) {
  for (auto& [Index, Actor] : InteractableFoliage) {
    if (ActorPool) ActorPool->ReleaseActor(Actor.Get());
  }
  // Cleared only after the loop, which still walks the map; ReleaseActor itself does not touch it.
  InteractableFoliage.clear();
}
