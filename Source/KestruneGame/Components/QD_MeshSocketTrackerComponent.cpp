/*
 * Keeps one list of socket states and mirrors it onto socket components. On the authority, an add,
 * update or reset writes the entry, marks it for replication, pushes it to the registered socket
 * of that name and broadcasts a copy. On clients, replication callbacks bound in BeginPlay push
 * the received entries, starting with a full pass once the first update is complete. Sockets are
 * held weakly and looked up at each push, so states and sockets may turn up in either order;
 * ApplyAllMeshSocketStates brings them together.
 */
#include "KestruneGame/Components/QD_MeshSocketTrackerComponent.h"

#include <algorithm>

#include "KestruneGame/Components/QD_StaticMeshSocketComponent.h"
#include "Object/Reflection.h"
#include "World/Actor.h"
#include "World/SceneComponent.h"
#include "World/TimerManager.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FMeshSocketState, KestruneGame) {
  constexpr EPropertyFlags Saved = CPF_SaveGame | CPF_BlueprintVisible;
  QD_PROPERTY(R, MeshAsset, Saved);
  QD_PROPERTY(R, TypeTags, Saved);
  QD_PROPERTY(R, bHasSocketSet, Saved);
}

QD_IMPLEMENT_STRUCT(FMeshSocketStateEntry, KestruneGame) {
  constexpr EPropertyFlags Saved = CPF_SaveGame | CPF_BlueprintVisible | CPF_BlueprintReadOnly;
  QD_PROPERTY(R, SocketName, Saved);
  QD_PROPERTY(R, State, Saved);
}

QD_IMPLEMENT_STRUCT(FMeshSocketStateArray, KestruneGame) {
  QD_PROPERTY(R, Items, CPF_SaveGame);
}
QD_NET_DELTA_SERIALIZER(FMeshSocketStateArray)

QD_IMPLEMENT_CLASS(UQD_MeshSocketTrackerComponent, KestruneGame) {
  QD_PROPERTY(R, OnMeshSocketStateChanged, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnInitialStatesReplicated, CPF_BlueprintAssignable);
  QD_PROPERTY(R, MeshSocketStates, CPF_SaveGame).Replicated();
  QD_PROPERTY(R, TrackedSockets, CPF_Transient);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, AddMeshSocketState, Callable, {"SocketName", "NewState"});
  QD_FUNCTION(R, UpdateMeshSocketState, Callable, {"SocketName", "NewState"});
  QD_FUNCTION(R, ResetMeshSocketState, Callable, {"SocketName", "DefaultMesh"});
  QD_FUNCTION(R, ApplyAllMeshSocketStates, Callable);
  QD_FUNCTION(R, RegisterSocket, Callable, {"Socket"});
  QD_FUNCTION(R, RegisterSocketsUnder, Callable, {"Root"});
  QD_FUNCTION(R, UnregisterSocket, Callable, {"Socket"});
  QD_FUNCTION(R, FindSocketComponentByName, Callable, {"SocketName"});
  QD_FUNCTION(R, GetTrackedSocketsCopy, Callable);
  QD_FUNCTION(R, GetMeshSocketStates, Callable);
}

// ---- State array ----------------------------------------------------------------------------

FMeshSocketStateEntry* FMeshSocketStateArray::FindEntry(FName SocketName) {
  // The pointer refers into Items and can go stale once the array grows, so it has to be used
  // before anything that might append.
  auto Found = std::find_if(Items.begin(), Items.end(), [&](const auto& E) { return E.SocketName == SocketName; });
  return Found == Items.end() ? nullptr : &*Found;
}

void FMeshSocketStateArray::PostReplicatedAdd(const TArray<int32>& AddedIndices, int32 FinalSize) {
  // Nothing is bound before BeginPlay, so indices that arrive earlier are dropped here; the first
  // full pass covers them.
  if (OnItemsChanged) OnItemsChanged(AddedIndices);
}

void FMeshSocketStateArray::PostReplicatedChange(const TArray<int32>& ChangedIndices, int32 FinalSize) {
  if (OnItemsChanged) OnItemsChanged(ChangedIndices);
}

void FMeshSocketStateArray::PostReplicatedReceive(const FFastArrayPostReceiveParameters& Parameters) {
  if (bInitialReplicationDone) return;
  // Set even when no callback is bound, which is how BeginPlay learns that the first update came
  // before it. Later receives stop at the check above, so the first pass runs once.
  bInitialReplicationDone = true;
  if (OnInitialReplication) OnInitialReplication();
}

// ---- Tracker --------------------------------------------------------------------------------

UQD_MeshSocketTrackerComponent::UQD_MeshSocketTrackerComponent() {
  SetIsReplicatedByDefault(true);
  PrimaryComponentTick.bCanEverTick = false;
}

void UQD_MeshSocketTrackerComponent::BeginPlay() {
  Super::BeginPlay();
  // The callbacks are plain functions stored in the state array; the weak pointer makes them do
  // nothing once the component is gone.
  TWeakObjectPtr<UQD_MeshSocketTrackerComponent> Weak(this);
  MeshSocketStates.OnItemsChanged = [Weak](const TArray<int32>& Indices) {
    if (UQD_MeshSocketTrackerComponent* Self = Weak.Get()) Self->HandleItemsChanged(Indices);
  };
  MeshSocketStates.OnInitialReplication = [Weak] {
    if (UQD_MeshSocketTrackerComponent* Self = Weak.Get()) Self->HandleInitialReplication();
  };
  // States that came with the actor's first update arrived before these callbacks existed;
  // they are announced on the next frame, once the owner's own begin play has bound its
  // listeners.
  UWorld* World = GetWorld();
  if (MeshSocketStates.bInitialReplicationDone && !IsAuthority() && World) {
    World->GetTimerManager().SetTimerForNextTick(this, &UQD_MeshSocketTrackerComponent::HandleInitialReplication);
  }
}

bool UQD_MeshSocketTrackerComponent::IsAuthority() const {
  const AActor* Owner = GetOwner();
  // A missing or dying owner counts as no authority, so the calls that change states then do
  // nothing.
  return ::IsValid(Owner) && Owner->HasAuthority();
}

void UQD_MeshSocketTrackerComponent::AddMeshSocketState(FName SocketName, const FMeshSocketState& NewState) {
  if (!IsAuthority()) return;
  if (MeshSocketStates.FindEntry(SocketName)) {
    UE_LOG(LogTemp, Warning, "MeshSocketTracker::AddMeshSocketState: Socket '%s' already exists.", *SocketName.ToString());
    return;
  }
  AppendEntry(SocketName, NewState);
}

void UQD_MeshSocketTrackerComponent::UpdateMeshSocketState(FName SocketName, const FMeshSocketState& NewState) {
  if (!IsAuthority()) return;
  FMeshSocketStateEntry* Entry = MeshSocketStates.FindEntry(SocketName);
  if (!Entry) {
    AppendEntry(SocketName, NewState);
    return;
  }
  Entry->State = NewState;
  // Without this mark the fast array would not send the changed entry to clients.
  MeshSocketStates.MarkItemDirty(*Entry);
  // Listeners may add states; announce a copy.
  const FMeshSocketStateEntry Announced = *Entry;
  // The socket is updated before the broadcast, so listeners find it already in its new state. The
  // push itself also runs the socket's own listeners, hence the copy is taken before it.
  PushState(Announced);
  OnMeshSocketStateChanged.Broadcast(Announced);
}

void UQD_MeshSocketTrackerComponent::ResetMeshSocketState(FName SocketName,
                                                          const TSoftObjectPtr<UStaticMesh>& DefaultMesh) {
  // The defaults mean unoccupied and without type tags, so the socket ends up hidden and without
  // collision although DefaultMesh is still requested. Going through the update also appends an
  // entry for an unknown name and keeps the authority check.
  FMeshSocketState Empty;
  Empty.MeshAsset = DefaultMesh;
  UpdateMeshSocketState(SocketName, Empty);
}

void UQD_MeshSocketTrackerComponent::AppendEntry(FName SocketName, const FMeshSocketState& NewState) {
  // Authority and duplicates are checked by both callers, not here. A second entry under the same
  // name would be out of FindEntry's reach, as that returns the first match.
  FMeshSocketStateEntry& Entry = MeshSocketStates.Items.emplace_back();
  Entry.SocketName = SocketName;
  Entry.State = NewState;
  MeshSocketStates.MarkItemDirty(Entry);
  const FMeshSocketStateEntry Announced = Entry;
  PushState(Announced);
  OnMeshSocketStateChanged.Broadcast(Announced);
}

void UQD_MeshSocketTrackerComponent::PushState(const FMeshSocketStateEntry& Entry) const {
  // A name without a registered socket is passed over silently. Its state stays in the list and
  // reaches the socket with the next ApplyAllMeshSocketStates after it registers.
  if (UQD_StaticMeshSocketComponent* Socket = FindSocketComponentByName(Entry.SocketName)) {
    Socket->ApplySocketState(Entry.State);
  }
}

void UQD_MeshSocketTrackerComponent::ApplyAllMeshSocketStates() {
  // A socket's listeners may change the states; push what was there when this began.
  const TArray<FMeshSocketStateEntry> Entries = MeshSocketStates.Items;
  for (const FMeshSocketStateEntry& Entry : Entries) PushState(Entry);
}

void UQD_MeshSocketTrackerComponent::HandleItemsChanged(const TArray<int32>& Indices) {
  // Entries of the first update are skipped here because HandleInitialReplication pushes the whole
  // list.
  if (!MeshSocketStates.bInitialReplicationDone) return;
  for (int32 Index : Indices) {
    // A push runs socket listeners that may alter the list, so each index is checked against the
    // current size.
    if (Index >= 0 && Index < Num(MeshSocketStates.Items)) PushState(MeshSocketStates.Items[size_t(Index)]);
  }
}

void UQD_MeshSocketTrackerComponent::HandleInitialReplication() {
  ApplyAllMeshSocketStates();
  OnInitialStatesReplicated.Broadcast();
}

// ---- Sockets --------------------------------------------------------------------------------

void UQD_MeshSocketTrackerComponent::RegisterSocket(UQD_StaticMeshSocketComponent* Socket) {
  if (!::IsValid(Socket)) return;
  // Registering a socket twice keeps a single reference. No state is pushed here: a socket
  // registered on its own shows its state at the next update or ApplyAllMeshSocketStates.
  for (const auto& Tracked : TrackedSockets) {
    if (Tracked.Get() == Socket) return;
  }
  TrackedSockets.emplace_back(Socket);
}

void UQD_MeshSocketTrackerComponent::RegisterSocketsUnder(USceneComponent* Root) {
  if (!::IsValid(Root)) return;
  TArray<USceneComponent*> Children;
  Root->GetChildrenComponents(true, Children);
  // The cast gives null for components of other classes, and RegisterSocket ignores null.
  for (USceneComponent* Child : Children) RegisterSocket(Cast<UQD_StaticMeshSocketComponent>(Child));
  ApplyAllMeshSocketStates();
}

void UQD_MeshSocketTrackerComponent::UnregisterSocket(UQD_StaticMeshSocketComponent* Socket) {
  // Passing null removes just the dead references.
  std::erase_if(TrackedSockets, [Socket](const TWeakObjectPtr<UQD_StaticMeshSocketComponent>& Tracked) {
    const UQD_StaticMeshSocketComponent* Live = Tracked.Get();
    return !::IsValid(Live) || Live == Socket;
  });
}

UQD_StaticMeshSocketComponent* UQD_MeshSocketTrackerComponent::FindSocketComponentByName(FName SocketName) const {
  // If two live sockets share a name, the one registered first gets the state.
  for (const auto& Tracked : TrackedSockets) {
    UQD_StaticMeshSocketComponent* Socket = Tracked.Get();
    if (::IsValid(Socket) && Socket->GetFName() == SocketName) return Socket;
  }
  return nullptr;
}

TArray<UQD_StaticMeshSocketComponent*> UQD_MeshSocketTrackerComponent::GetTrackedSocketsCopy() const {
  TArray<UQD_StaticMeshSocketComponent*> Live;
  for (const auto& Tracked : TrackedSockets) {
    if (UQD_StaticMeshSocketComponent* Socket = Tracked.Get(); ::IsValid(Socket)) Live.push_back(Socket);
  }
  return Live;
}
