#include "Net/NetDriver.h"

#include <cmath>

#include "Net/NetConnection.h"
#include "Net/FastArraySerializer.h"
#include "Net/NetConnectionState.h"
#include "Net/NetPropertySerializer.h"
#include "Net/NetTransport.h"
#include "Net/NetworkHooks.h"
#include "Net/RemoteCall.h"
#include "Net/ReplicatedSubObjects.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "World/ActorComponent.h"
#include "World/Actor.h"
#include "World/Level.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UNetDriver, QDNet) { R.ClassFlags(CLASS_Transient); }

namespace {

// The wire messages. Zero ends a packet, so the padding of the last byte reads as the end.
enum class ENetMessage : uint8 {
  End = 0,
  Hello = 1,         // client: join, with options
  Welcome = 2,       // server: joined
  Refused = 3,       // server: login refused, with the reason
  Actor = 4,         // server: open or update an actor and its sub-objects
  DestroyActor = 5,  // server: the actor was destroyed
  CloseActor = 6,    // server: the actor is no longer relevant to this client
  RemoteCall = 7,    // either way: a net function call
};
constexpr uint32 ProtocolVersion = 1;

// Object kinds of a reference on the wire.
enum class ERefKind : uint32 { None = 0, NetGUID = 1, AbsolutePath = 2, WorldPath = 3, Max = 4 };

// One object of an actor as it stood at the actor's last replication pass, shared by every
// connection: comparing against it once tells whether any connection can have something new.
struct FNetObjectPassState {
  FWeakObjectPtr Object;
  std::shared_ptr<FRepShadowState> Shadow;
  TArray<int32> FastArrayKeys;  // per layout command; INDEX_NONE for the others
  // Per layout command: the bits of a shared value, written once per pass for every
  // connection that needs it, and the pass they were written in.
  TArray<FBitWriter> SharedBits;
  TArray<uint32> SharedBitsPass;
};

struct FNetActorInfo {
  double NextUpdateTime = 0.0;
  bool bForceUpdate = false;
  int32 DormancyFlushes = 0;
  // Replication passes of this actor so far.
  uint32 Pass = 0;
  // What decides which objects travel and who may get what: owner, role, objects, switches.
  TArray<uintptr_t> Signature;
  TArray<FNetObjectPassState> Objects;
};

FNetLoginHandler& LoginHandler() {
  static FNetLoginHandler Handler;
  return Handler;
}
FNetConnectionHandler& PostLoginHandler() {
  static FNetConnectionHandler Handler;
  return Handler;
}
FNetConnectionHandler& LogoutHandler() {
  static FNetConnectionHandler Handler;
  return Handler;
}

// Drivers by world. A world has at most one.
TArray<std::pair<FWeakObjectPtr, TWeakObjectPtr<UNetDriver>>>& DriverRegistry() {
  static TArray<std::pair<FWeakObjectPtr, TWeakObjectPtr<UNetDriver>>> Registry;
  return Registry;
}

AActor* TopOwner(const AActor* Actor) {
  const AActor* Top = Actor;
  for (int32 Depth = 0; Top && Depth < 64; ++Depth) {
    AActor* Next = Top->GetOwner();
    if (!Next) break;
    Top = Next;
  }
  return const_cast<AActor*>(Top);
}

AActor* OwningActorOf(UObject* Object) {
  if (auto* Actor = Cast<AActor>(Object)) return Actor;
  if (auto* Component = Cast<UActorComponent>(Object)) return Component->GetOwner();
  return Object ? Object->GetTypedOuter<AActor>() : nullptr;
}

bool ConditionAllows(ELifetimeCondition Condition, bool bInitial, bool bOwner, ENetRole Role) {
  switch (Condition) {
    case COND_None:
    case COND_Custom:
    case COND_Dynamic:
    case COND_SkipReplay:
      return true;
    case COND_InitialOnly:
      return bInitial;
    case COND_OwnerOnly:
    case COND_ReplayOrOwner:
      return bOwner;
    case COND_SkipOwner:
      return !bOwner;
    case COND_SimulatedOnly:
    case COND_SimulatedOrPhysics:
    case COND_SimulatedOnlyNoReplay:
    case COND_SimulatedOrPhysicsNoReplay:
      return Role == ROLE_SimulatedProxy;
    case COND_AutonomousOnly:
      return Role == ROLE_AutonomousProxy;
    case COND_InitialOrOwner:
      return bInitial || bOwner;
    case COND_ReplayOnly:
    case COND_Never:
    case COND_Max:
      return false;
  }
  return false;
}

// A copy of a property's value (every element), for OnRep_ handlers that compare or take it.
class FValueCopy {
 public:
  FValueCopy(const FProperty* InProperty, const void* Container) : Property(InProperty) {
    Align = static_cast<std::size_t>(Property->GetMinAlignment() > 0 ? Property->GetMinAlignment() : 1);
    Memory = ::operator new(static_cast<std::size_t>(Property->GetSize() > 0 ? Property->GetSize() : 1),
                            std::align_val_t(Align));
    for (int32 E = 0; E < Property->ArrayDim; ++E) {
      Property->InitializeValue(At(E));
      Property->CopySingleValue(At(E), Property->ContainerPtrToValuePtr<void>(Container, E));
    }
  }
  ~FValueCopy() {
    for (int32 E = 0; E < Property->ArrayDim; ++E) Property->DestroyValue(At(E));
    ::operator delete(Memory, std::align_val_t(Align));
  }
  FValueCopy(const FValueCopy&) = delete;
  FValueCopy& operator=(const FValueCopy&) = delete;
  void* At(int32 Element) const { return static_cast<uint8*>(Memory) + Element * Property->GetElementSize(); }
  bool Matches(const void* Container) const {
    for (int32 E = 0; E < Property->ArrayDim; ++E) {
      if (!Property->Identical(At(E), Property->ContainerPtrToValuePtr<void>(Container, E))) return false;
    }
    return true;
  }

 private:
  const FProperty* Property;
  std::size_t Align = 1;
  void* Memory = nullptr;
};

bool MatchesShadow(const FProperty* Property, const void* Container, const void* Shadow) {
  for (int32 E = 0; E < Property->ArrayDim; ++E) {
    const void* S = static_cast<const uint8*>(Shadow) + E * Property->GetElementSize();
    if (!Property->Identical(S, Property->ContainerPtrToValuePtr<void>(Container, E))) return false;
  }
  return true;
}

void CopyToShadow(const FProperty* Property, const void* Container, void* Shadow) {
  for (int32 E = 0; E < Property->ArrayDim; ++E) {
    Property->CopySingleValue(static_cast<uint8*>(Shadow) + E * Property->GetElementSize(),
                              Property->ContainerPtrToValuePtr<void>(Container, E));
  }
}

void WriteMessageType(FBitWriter& Ar, ENetMessage Type) {
  uint8 Byte = static_cast<uint8>(Type);
  Ar << Byte;
}

// A bounded sub-stream: the length goes first so a reader can skip what it cannot apply.
void WriteBlock(FBitWriter& Ar, const FBitWriter& Block) {
  uint64 Bits = static_cast<uint64>(Block.GetNumBits());
  Ar.SerializeIntPacked64(Bits);
  Ar.AppendBits(Block);
}

bool ReadBlock(FBitReader& Ar, FBitWriter& OutBlock) {
  uint64 Bits = 0;
  Ar.SerializeIntPacked64(Bits);
  if (Ar.IsError() || static_cast<int64>(Bits) > Ar.GetBitsLeft()) {
    Ar.SetError();
    return false;
  }
  Ar.ReadBitsInto(OutBlock, static_cast<int64>(Bits));
  return !Ar.IsError();
}

template <typename TMapType, typename FPredicate>
void EraseStale(TMapType& Map, FPredicate Predicate) {
  bool bAny = false;
  for (const auto& Entry : Map) bAny |= Predicate(Entry);
  if (!bAny) return;
  TMapType Kept;
  for (auto& Entry : Map) {
    if (!Predicate(Entry)) Kept.insert_or_assign(Entry.first, Entry.second);
  }
  Map = std::move(Kept);
}

FString ClassPathOf(const UClass* Class) { return Class->GetScriptPath(); }

UClass* ResolveClassPath(const FString& Path) {
  if (UClass* Class = FindClassByPath(Path)) return Class;
  return Cast<UClass>(StaticFindObject(UClass::StaticClass(), nullptr, Path));
}

// "PersistentLevel.Actor.Component": resolved from the world down, one name at a time.
UObject* ResolveWorldPath(UWorld* World, const FString& Path) {
  UObject* Current = World;
  FString Segment;
  auto Step = [&]() {
    if (!Current || Segment.empty()) return;
    Current = StaticFindObjectFast(UObject::StaticClass(), Current, FName(Segment));
    Segment.clear();
  };
  for (char C : Path) {
    if (C == '.' || C == ':') {
      Step();
    } else {
      Segment.push_back(C);
    }
  }
  Step();
  return Current == World ? nullptr : Current;
}

}  // namespace

// ---- Internals ---------------------------------------------------------------------------

// The OnRep_ handlers one object owes after an update, with the values from before it.
struct FPendingNotify {
  const FRepLayoutCmd* Cmd = nullptr;
  std::unique_ptr<FValueCopy> Old;
};
struct FObjectNotifies {
  FWeakObjectPtr Object;
  TArray<FPendingNotify> Notifies;
};

struct FNetDriverInternals {
  explicit FNetDriverInternals(UNetDriver* InDriver) : Driver(InDriver) {}

  UNetDriver* Driver;
  TMap<FNetworkGUID, FWeakObjectPtr> GUIDToObject;
  TMap<FWeakObjectPtr, FNetworkGUID> ObjectToGUID;
  FNetworkGUID NextGUID = 1;
  // Server.
  TMap<FWeakObjectPtr, FNetActorInfo> ActorInfo;
  TMap<FWeakObjectPtr, TArray<uint8>> ActiveOverrides;
  // Reused by DetectActorChanges, which runs once per due actor.
  TArray<UObject*> ScratchCandidates;
  TArray<uintptr_t> ScratchSignature;
  // Client.
  TSet<FNetworkGUID> NetCreated;
  TMap<FNetworkGUID, TArray<FNetworkGUID>> ActorSubObjects;
  bool bWelcomed = false;

  UWorld* World() const { return Driver->GetWorld(); }

  FNetworkGUID FindGUID(const UObject* Object) const {
    auto It = ObjectToGUID.find(FWeakObjectPtr(Object));
    return It != ObjectToGUID.end() ? It->second : 0;
  }
  UObject* FindObject(FNetworkGUID GUID) const {
    auto It = GUIDToObject.find(GUID);
    return It != GUIDToObject.end() ? It->second.Get() : nullptr;
  }
  FNetworkGUID AssignGUID(UObject* Object) {
    if (FNetworkGUID Existing = FindGUID(Object)) return Existing;
    const FNetworkGUID GUID = NextGUID++;
    MapGUID(GUID, Object);
    return GUID;
  }
  void MapGUID(FNetworkGUID GUID, UObject* Object) {
    if (UObject* Previous = FindObject(GUID)) ObjectToGUID.erase(FWeakObjectPtr(Previous));
    GUIDToObject.insert_or_assign(GUID, FWeakObjectPtr(Object));
    ObjectToGUID.insert_or_assign(FWeakObjectPtr(Object), GUID);
  }
  void UnmapGUID(FNetworkGUID GUID) {
    auto It = GUIDToObject.find(GUID);
    if (It == GUIDToObject.end()) return;
    ObjectToGUID.erase(It->second);
    GUIDToObject.erase(It);
  }

  // ---- Server side ----
  void ReplicateActors(float DeltaSeconds);
  bool IsRelevant(AActor* Actor, UNetConnection* Connection, int32 Depth = 0) const;
  ENetRole RoleFor(AActor* Actor, UNetConnection* Connection) const;
  void GatherObjects(AActor* Actor, UNetConnection* Connection, TArray<UObject*>& Out) const;
  // Info is the actor's pass state when written from a replication pass.
  bool WriteActor(UNetConnection* Connection, AActor* Actor, bool bOpening, FNetActorInfo* Info = nullptr);
  bool WriteProperties(FBitWriter& Out, UObject* Object, FNetObjectChannelState& State, UNetConnection* Connection,
                       FNetObjectPassState* PassState, uint32 Pass,
                       bool bOwner, ENetRole Role);
  void CloseActorChannel(UNetConnection* Connection, FNetworkGUID ActorGUID, ENetMessage Reason);
  void CallPreReplication(UObject* Object);
  bool DetectActorChanges(AActor* Actor, FNetActorInfo& Info);
  bool EnsureActorOpen(UNetConnection* Connection, AActor* Actor);

  // ---- Both ----
  void ProcessPacket(UNetConnection* Connection, const FNetPacket& Packet);
  void WriteRemoteCall(UNetConnection* Connection, UObject* Target, UFunction* Function, void* Parms);
  void ReceiveRemoteCall(UNetConnection* Connection, FBitReader& Ar);
  void SendPending(UNetConnection* Connection);
  void HandleHello(UNetConnection* Connection, FBitReader& Ar);

  // ---- Client side ----
  void ReceiveActor(FBitReader& Ar);
  void ReceiveDestroy(FBitReader& Ar, bool bDestroyed);
  // Applies one object's values; its OnRep_ handlers are queued into Out, to run once every
  // object of the update is applied.
  bool ReadProperties(FBitReader& Ar, UObject* Object, UNetConnection* Connection, TArray<FObjectNotifies>& Out);
  static void RunNotifies(FObjectNotifies& Pending);
  void DestroyNetObject(FNetworkGUID GUID);
};

// Resolves references for one connection: the server names only objects the peer has.
class FConnectionPackageMap final : public FNetPackageMap {
 public:
  FConnectionPackageMap(FNetDriverInternals& InInternals, UNetConnection* InConnection)
      : Internals(InInternals), Connection(InConnection) {}

  bool SerializeObject(FBitArchive& Ar, UClass* ExpectedClass, UObject*& Object) override {
    uint32 Kind = 0;
    if (Ar.IsSaving()) return Write(Ar, Object);
    Ar.SerializeInt(Kind, static_cast<uint32>(ERefKind::Max));
    Object = nullptr;
    switch (static_cast<ERefKind>(Kind)) {
      case ERefKind::None:
        return true;
      case ERefKind::NetGUID: {
        uint32 GUID = 0;
        Ar.SerializeIntPacked(GUID);
        // A client may only name what it was sent.
        if (Internals.Driver->IsServer() && !Connection->GetState().KnownGUIDs.contains(GUID)) return false;
        Object = Internals.FindObject(GUID);
        return Object != nullptr;
      }
      case ERefKind::AbsolutePath: {
        FString Path;
        Ar << Path;
        if (Ar.IsError()) return false;
        if (Path.StartsWith("/Script/", ESearchCase::CaseSensitive)) {
          Object = ResolveClassPath(Path);
          if (!Object) Object = FindStructByPath(Path);
          if (!Object) Object = FindEnumByPath(Path);
        }
        if (!Object) Object = StaticFindObject(UObject::StaticClass(), nullptr, Path);
        // Only what a writer names this way: objects outside every world that are not transient.
        if (Object && (Object->GetTypedOuter<UWorld>() || Object->HasAnyFlags(RF_Transient) ||
                       Object->GetOutermost() == GetTransientPackage())) {
          Object = nullptr;
        }
        return Object != nullptr;
      }
      case ERefKind::WorldPath: {
        FString Path;
        Ar << Path;
        if (Ar.IsError()) return false;
        Object = ResolveWorldPath(Internals.World(), Path);
        // A path names only objects that exist under that name on every machine; anything else
        // (the server's game mode, say) must not be reachable from what a peer writes.
        if (Object && !Object->IsFullNameStableForNetworking()) Object = nullptr;
        return Object != nullptr;
      }
      case ERefKind::Max:
        break;
    }
    Ar.SetError();
    return false;
  }

 private:
  bool Write(FBitArchive& Ar, UObject* Object) {
    auto WriteKind = [&](ERefKind Kind) {
      uint32 Value = static_cast<uint32>(Kind);
      Ar.SerializeInt(Value, static_cast<uint32>(ERefKind::Max));
    };
    if (!IsValid(Object)) {
      WriteKind(ERefKind::None);
      return true;
    }
    if (FNetworkGUID GUID = Internals.FindGUID(Object)) {
      if (!Internals.Driver->IsServer() || Connection->GetState().KnownGUIDs.contains(GUID)) {
        WriteKind(ERefKind::NetGUID);
        Ar.SerializeIntPacked(GUID);
        return true;
      }
      WriteKind(ERefKind::None);
      return false;
    }
    UWorld* World = Object->GetTypedOuter<UWorld>();
    if (!World && !Object->HasAnyFlags(RF_Transient) && Object->GetOutermost() != GetTransientPackage()) {
      const auto* Field = Cast<UField>(Object);
      FString Path = Field && !Field->GetModuleName().IsNone() ? Field->GetScriptPath() : Object->GetPathName();
      WriteKind(ERefKind::AbsolutePath);
      Ar << Path;
      return true;
    }
    if (World && Object->IsFullNameStableForNetworking()) {
      FString Path = Object->GetPathName(World);
      WriteKind(ERefKind::WorldPath);
      Ar << Path;
      return true;
    }
    WriteKind(ERefKind::None);
    // A replicated actor that is not open on this connection yet resolves later.
    return !(Cast<AActor>(Object) && Cast<AActor>(Object)->GetIsReplicated());
  }

  FNetDriverInternals& Internals;
  UNetConnection* Connection;
};

// Records PreReplication's switches for the driver.
class FChangedPropertyTracker final : public IRepChangedPropertyTracker {
 public:
  explicit FChangedPropertyTracker(FNetDriverInternals& InInternals) : Internals(InInternals) {}
  void SetCustomIsActiveOverride(UObject* OwningObject, int32 RepIndex, bool bIsActive) override {
    if (!OwningObject || RepIndex < 0) return;
    const FRepLayout& Layout = FRepLayout::Get(OwningObject->GetClass());
    if (RepIndex >= Num(Layout.Cmds)) return;
    TArray<uint8>& Flags = Internals.ActiveOverrides[FWeakObjectPtr(OwningObject)];
    if (Flags.size() != Layout.Cmds.size()) Flags.assign(Layout.Cmds.size(), 1);
    Flags[static_cast<std::size_t>(RepIndex)] = bIsActive ? 1 : 0;
  }

 private:
  FNetDriverInternals& Internals;
};

// ---- Driver ------------------------------------------------------------------------------

// A driver lives as long as its world (it is part of the root set; the world's garbage takes
// it along).
UNetDriver::UNetDriver() : Internals(std::make_unique<FNetDriverInternals>(this)) {
  if (!HasAnyFlags(RF_ClassDefaultObject)) AddToRoot();
}

void UNetDriver::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObjects(ClientConnections);
  Collector.AddReferencedObject(ServerConnection);
  // Sub-objects a client made for the server's live through the driver, as a channel keeps them.
  for (const FNetworkGUID& GUID : Internals->NetCreated) Collector.AddReferencedObject(Internals->FindObject(GUID));
}

UNetDriver::~UNetDriver() {
  DetachFromWorld();
  auto& Registry = DriverRegistry();
  std::erase_if(Registry, [this](const auto& Entry) { return Entry.second.Get(true) == this || !Entry.second.IsValid(true); });
}

void UNetDriver::SetLoginHandler(FNetLoginHandler Handler) { LoginHandler() = std::move(Handler); }
void UNetDriver::SetPostLoginHandler(FNetConnectionHandler Handler) { PostLoginHandler() = std::move(Handler); }
void UNetDriver::SetLogoutHandler(FNetConnectionHandler Handler) { LogoutHandler() = std::move(Handler); }

UNetDriver* UNetDriver::FindForWorld(const UWorld* InWorld) {
  if (!InWorld) return nullptr;
  for (const auto& [WorldPtr, DriverPtr] : DriverRegistry()) {
    if (WorldPtr.Get(true) == InWorld) return DriverPtr.Get();
  }
  return nullptr;
}

bool UNetDriver::InitListen(UWorld* InWorld, std::shared_ptr<INetListener> InListener, FString& OutError) {
  if (!InWorld || !InListener) {
    OutError = "A server needs a world and a listener.";
    return false;
  }
  if (FindForWorld(InWorld)) {
    OutError = "The world has a net driver already.";
    return false;
  }
  World = InWorld;
  bIsServer = true;
  Listener = std::move(InListener);
  if (InWorld->GetNetMode() != NM_DedicatedServer) InWorld->SetNetMode(NM_ListenServer);
  AttachToWorld();
  return true;
}

bool UNetDriver::InitConnect(UWorld* InWorld, std::shared_ptr<INetLink> Link, const FString& Options,
                             FString& OutError) {
  if (!InWorld || !Link) {
    OutError = "A client needs a world and a link.";
    return false;
  }
  if (FindForWorld(InWorld)) {
    OutError = "The world has a net driver already.";
    return false;
  }
  World = InWorld;
  bIsServer = false;
  InWorld->SetNetMode(NM_Client);
  ServerConnection = CreateConnection(std::move(Link));
  FBitWriter& Out = ServerConnection->GetState().Reliable;
  WriteMessageType(Out, ENetMessage::Hello);
  uint32 Version = ProtocolVersion;
  FString OptionsCopy = Options;
  Out << Version << OptionsCopy;
  AttachToWorld();
  return true;
}

void UNetDriver::Shutdown() {
  for (UNetConnection* Connection : ClientConnections) {
    if (LogoutHandler() && World.IsValid()) LogoutHandler()(World.Get(), Connection);
    Connection->Close();
  }
  if (ServerConnection) ServerConnection->Close();
  DetachFromWorld();
}

UNetConnection* UNetDriver::CreateConnection(std::shared_ptr<INetLink> Link) {
  UNetConnection* Connection = NewObject<UNetConnection>(this);
  Connection->Driver = this;
  Connection->Link = std::move(Link);
  return Connection;
}

void UNetDriver::AttachToWorld() {
  UWorld* W = World.Get();
  if (!W) return;
  DriverRegistry().emplace_back(FWeakObjectPtr(W), TWeakObjectPtr<UNetDriver>(this));
  TWeakObjectPtr<UNetDriver> Weak(this);
  DispatchHandle = W->TickDispatchEvent.AddLambda([Weak](float Dt) {
    if (UNetDriver* D = Weak.Get()) D->TickDispatch(Dt);
  });
  FlushHandle = W->TickFlushEvent.AddLambda([Weak](float Dt) {
    if (UNetDriver* D = Weak.Get()) D->TickFlush(Dt);
  });
}

void UNetDriver::DetachFromWorld() {
  if (UWorld* W = World.Get(true)) {
    W->TickDispatchEvent.Remove(DispatchHandle);
    W->TickFlushEvent.Remove(FlushHandle);
  }
  DispatchHandle.Reset();
  FlushHandle.Reset();
  std::erase_if(DriverRegistry(), [this](const auto& Entry) { return Entry.second.Get(true) == this; });
}

UWorld* UNetDriver::GetWorld() const { return World.Get(); }

UNetConnection* UNetDriver::GetServerConnection() const { return ServerConnection; }

TArray<UNetConnection*> UNetDriver::GetClientConnections() const {
  TArray<UNetConnection*> Out;
  for (UNetConnection* Connection : ClientConnections) {
    if (!Connection->IsClosed()) Out.push_back(Connection);
  }
  return Out;
}

UNetConnection* UNetDriver::GetOwningConnection(const AActor* Actor) const {
  if (!Actor) return nullptr;
  if (!bIsServer) return ServerConnection && ServerConnection->OwnsActor(Actor) ? ServerConnection : nullptr;
  AActor* Top = TopOwner(Actor);
  for (UNetConnection* Connection : ClientConnections) {
    if (!Connection->IsClosed() && Connection->GetOwningActor() == Top) return Connection;
  }
  return nullptr;
}

bool UNetDriver::HasJoined() const {
  return !bIsServer && Internals->bWelcomed && ServerConnection && !ServerConnection->IsClosed();
}

FNetworkGUID UNetDriver::GetGUIDForObject(const UObject* Object) const { return Internals->FindGUID(Object); }
UObject* UNetDriver::GetObjectFromGUID(FNetworkGUID GUID) const { return Internals->FindObject(GUID); }

void UNetDriver::ForceNetUpdate(AActor* Actor) {
  if (bIsServer && Actor) Internals->ActorInfo[FWeakObjectPtr(Actor)].bForceUpdate = true;
}

void UNetDriver::FlushNetDormancy(AActor* Actor) {
  if (!bIsServer || !Actor) return;
  FNetActorInfo& Info = Internals->ActorInfo[FWeakObjectPtr(Actor)];
  ++Info.DormancyFlushes;
  Info.bForceUpdate = true;
}

// ---- Receive -----------------------------------------------------------------------------

void UNetDriver::TickDispatch(float DeltaSeconds) {
  if (bIsServer && Listener) {
    TArray<std::shared_ptr<INetLink>> NewLinks;
    Listener->AcceptNewLinks(NewLinks);
    for (auto& Link : NewLinks) ClientConnections.push_back(CreateConnection(std::move(Link)));
  }
  TArray<UNetConnection*> Connections = bIsServer ? ClientConnections : TArray<UNetConnection*>{ServerConnection};
  for (UNetConnection* Connection : Connections) {
    if (!Connection || Connection->IsClosed()) continue;
    TArray<FNetPacket> Packets;
    Connection->Link->Receive(Packets);
    for (const FNetPacket& Packet : Packets) {
      if (Connection->IsClosed()) break;
      Internals->ProcessPacket(Connection, Packet);
    }
    if (!Connection->Link->IsOpen() && !Connection->IsClosed()) {
      UE_LOG(LogNet, Log, "Connection closed by the peer.");
      if (bIsServer && LogoutHandler() && World.IsValid()) LogoutHandler()(World.Get(), Connection);
      Connection->Close();
    }
  }
}

void FNetDriverInternals::ProcessPacket(UNetConnection* Connection, const FNetPacket& Packet) {
  FBitReader Ar(Packet.Data.data(), static_cast<int64>(Packet.Data.size()) * 8);
  while (Ar.GetBitsLeft() >= 8 && !Connection->IsClosed()) {
    uint8 Type = 0;
    Ar << Type;
    const ENetMessage Message = static_cast<ENetMessage>(Type);
    if (Message == ENetMessage::End) break;
    const bool bServer = Driver->IsServer();
    // A peer may only send what its side sends; anything else ends the packet.
    const bool bAllowed = bServer ? (Message == ENetMessage::Hello || Message == ENetMessage::RemoteCall)
                                  : (Message != ENetMessage::Hello);
    if (!bAllowed) {
      Ar.SetError();
      break;
    }
    if (bServer && Message != ENetMessage::Hello && Connection->GetConnectionState() != ENetConnectionState::Open) {
      Ar.SetError();
      break;
    }
    switch (Message) {
      case ENetMessage::Hello:
        HandleHello(Connection, Ar);
        break;
      case ENetMessage::Welcome:
        bWelcomed = true;
        Connection->State = ENetConnectionState::Open;
        break;
      case ENetMessage::Refused: {
        FString Reason;
        Ar << Reason;
        UE_LOG(LogNet, Warning, "The server refused the login: %s", *Reason);
        Connection->Close();
        break;
      }
      case ENetMessage::Actor:
        ReceiveActor(Ar);
        break;
      case ENetMessage::DestroyActor:
        ReceiveDestroy(Ar, true);
        break;
      case ENetMessage::CloseActor:
        ReceiveDestroy(Ar, false);
        break;
      case ENetMessage::RemoteCall:
        ReceiveRemoteCall(Connection, Ar);
        break;
      case ENetMessage::End:
        break;
    }
    if (Ar.IsError()) break;
  }
  if (Ar.IsError()) {
    ++Driver->Stats.MalformedPackets;
    UE_LOG(LogNet, Warning, "Dropped the rest of a malformed packet.");
  }
}

void FNetDriverInternals::HandleHello(UNetConnection* Connection, FBitReader& Ar) {
  uint32 Version = 0;
  FString Options;
  Ar << Version << Options;
  if (Ar.IsError()) return;
  if (Connection->GetConnectionState() != ENetConnectionState::Pending) return;
  FBitWriter& Out = Connection->GetState().Reliable;
  auto Refuse = [&](const FString& Reason) {
    UE_LOG(LogNet, Warning, "Refused a login: %s", *Reason);
    WriteMessageType(Out, ENetMessage::Refused);
    FString Copy = Reason;
    Out << Copy;
    SendPending(Connection);
    Connection->Close();
  };
  if (Version != ProtocolVersion) {
    Refuse("The client speaks another protocol version.");
    return;
  }
  Connection->RequestOptions = Options;
  AActor* Owner = nullptr;
  if (LoginHandler()) {
    FString Error;
    Owner = LoginHandler()(World(), Connection, Options, Error);
    if (!Owner) {
      Refuse(Error.empty() ? FString("Login failed.") : Error);
      return;
    }
  }
  Connection->SetOwningActor(Owner);
  Connection->State = ENetConnectionState::Open;
  WriteMessageType(Out, ENetMessage::Welcome);
  if (PostLoginHandler()) PostLoginHandler()(World(), Connection);
}

// ---- Send --------------------------------------------------------------------------------

void UNetDriver::TickFlush(float DeltaSeconds) {
  uint64 BytesBefore = 0;
  for (UNetConnection* C : bIsServer ? ClientConnections : TArray<UNetConnection*>{ServerConnection}) {
    if (C) BytesBefore += C->GetBytesSent();
  }
  if (bIsServer) Internals->ReplicateActors(DeltaSeconds);
  uint64 BytesAfter = 0;
  for (UNetConnection* C : bIsServer ? ClientConnections : TArray<UNetConnection*>{ServerConnection}) {
    if (!C) continue;
    if (!C->IsClosed()) Internals->SendPending(C);
    BytesAfter += C->GetBytesSent();
  }
  Stats.BytesSentLastFlush = BytesAfter - BytesBefore;
  Stats.TotalBytesSent += Stats.BytesSentLastFlush;
  if (bIsServer) std::erase_if(ClientConnections, [](UNetConnection* C) {
    if (!C->IsClosed()) return false;
    C->MarkAsGarbage();
    return true;
  });
}

void FNetDriverInternals::SendPending(UNetConnection* Connection) {
  FNetConnectionState& State = Connection->GetState();
  // Reliable traffic first: an unreliable call may name an actor this packet opens.
  if (State.Reliable.GetNumBits() > 0) {
    TArray<uint8> Bytes = State.Reliable.GetBuffer();
    State.Reliable.Reset();
    Connection->Link->Send(ENetLane::Reliable, std::move(Bytes));
  }
  for (FBitWriter& Call : State.Unreliable) {
    TArray<uint8> Bytes = Call.GetBuffer();
    Connection->Link->Send(ENetLane::Unreliable, std::move(Bytes));
  }
  State.Unreliable.clear();
}

bool FNetDriverInternals::IsRelevant(AActor* Actor, UNetConnection* Connection, int32 Depth) const {
  AActor* Viewer = Connection->GetOwningActor();
  if (Actor->bAlwaysRelevant) return true;
  if (!Viewer) return false;
  if (Actor == Viewer || Connection->OwnsActor(Actor)) return true;
  if (Actor->bNetUseOwnerRelevancy && Actor->GetOwner() && Depth < 8) {
    return IsRelevant(Actor->GetOwner(), Connection, Depth + 1);
  }
  if (Actor->bOnlyRelevantToOwner) return false;
  const INetViewer* ViewerHook = dynamic_cast<const INetViewer*>(Viewer);
  const FVector ViewLocation = ViewerHook ? ViewerHook->GetNetViewLocation() : Viewer->GetActorLocation();
  const FVector Delta = Actor->GetActorLocation() - ViewLocation;
  const double DistSquared = Delta.X * Delta.X + Delta.Y * Delta.Y + Delta.Z * Delta.Z;
  return DistSquared < static_cast<double>(Actor->NetCullDistanceSquared);
}

ENetRole FNetDriverInternals::RoleFor(AActor* Actor, UNetConnection* Connection) const {
  ENetRole Role = Actor->GetRemoteRole();
  if (Role == ROLE_None || Role == ROLE_Authority) Role = ROLE_SimulatedProxy;
  // Only the owning client drives an autonomous proxy; everyone else simulates it.
  if (Role == ROLE_AutonomousProxy && !Connection->OwnsActor(Actor)) Role = ROLE_SimulatedProxy;
  return Role;
}

void FNetDriverInternals::GatherObjects(AActor* Actor, UNetConnection* Connection, TArray<UObject*>& Out) const {
  Out.push_back(Actor);
  TArray<UActorComponent*> Components;
  Actor->GetComponents(Components);
  for (UActorComponent* Component : Components) {
    if (IsValid(Component) && Component->GetIsReplicated() && !Component->IsBeingDestroyed()) Out.push_back(Component);
  }
  const bool bOwner = Connection->OwnsActor(Actor);
  const ENetRole Role = RoleFor(Actor, Connection);
  for (const FReplicatedSubObjectInfo& Info : QD::Net::GetReplicatedSubObjects(Actor)) {
    UObject* SubObject = Info.SubObject.Get();
    if (!SubObject || !SubObject->IsSupportedForNetworking()) continue;
    if (UActorComponent* Component = Info.Component.Get()) {
      if (!Component->GetIsReplicated()) continue;
    }
    if (Info.Condition != COND_None && !ConditionAllows(Info.Condition, false, bOwner, Role) &&
        Info.Condition != COND_InitialOnly) {
      continue;
    }
    if (!Contains(Out, SubObject)) Out.push_back(SubObject);
  }
}

bool FNetDriverInternals::DetectActorChanges(AActor* Actor, FNetActorInfo& Info) {
  // Every object that may travel with the actor, before any connection's conditions.
  TArray<UObject*>& Candidates = ScratchCandidates;
  TArray<uintptr_t>& Signature = ScratchSignature;
  Candidates.clear();
  Signature.clear();
  Signature.push_back(reinterpret_cast<uintptr_t>(TopOwner(Actor)));
  Signature.push_back(static_cast<uintptr_t>(Actor->GetRemoteRole()));
  Candidates.push_back(Actor);
  Actor->ForEachComponent(false, [&](UActorComponent* Component) {
    if (IsValid(Component) && Component->GetIsReplicated() && !Component->IsBeingDestroyed()) Candidates.push_back(Component);
  });
  for (const FReplicatedSubObjectInfo& Entry : QD::Net::GetReplicatedSubObjects(Actor)) {
    UObject* SubObject = Entry.SubObject.Get();
    UActorComponent* Component = Entry.Component.Get();
    const bool bTravels = SubObject && SubObject->IsSupportedForNetworking() && (!Component || Component->GetIsReplicated());
    Signature.push_back(reinterpret_cast<uintptr_t>(SubObject));
    Signature.push_back(static_cast<uintptr_t>(Entry.Condition) << 1 | (bTravels ? 1 : 0));
    if (bTravels && !Contains(Candidates, static_cast<UObject*>(SubObject))) Candidates.push_back(SubObject);
  }
  for (UObject* Object : Candidates) {
    Signature.push_back(reinterpret_cast<uintptr_t>(Object));
    auto It = ActiveOverrides.find(FWeakObjectPtr(Object));
    if (It == ActiveOverrides.end()) continue;
    for (uint8 bActive : It->second) Signature.push_back(bActive);
  }
  bool bChanged = Signature != Info.Signature;
  if (bChanged) std::swap(Info.Signature, Signature);

  // The same objects as last pass, in the same order, is the usual case: keep them in place.
  bool bSameObjects = Info.Objects.size() == Candidates.size();
  for (std::size_t I = 0; bSameObjects && I < Candidates.size(); ++I) {
    bSameObjects = Info.Objects[I].Object.Get(true) == Candidates[I];
  }
  TArray<FNetObjectPassState> Kept;
  if (!bSameObjects) Kept.reserve(Candidates.size());
  // Values against the last pass, all of them, so the pass state stays current.
  for (std::size_t CandidateIndex = 0; CandidateIndex < Candidates.size(); ++CandidateIndex) {
    UObject* Object = Candidates[CandidateIndex];
    const FRepLayout& Layout = FRepLayout::Get(Object->GetClass());
    FNetObjectPassState* StatePtr = nullptr;
    if (bSameObjects) {
      StatePtr = &Info.Objects[CandidateIndex];
    } else {
      FNetObjectPassState* Found = nullptr;
      for (FNetObjectPassState& Previous : Info.Objects) {
        if (Previous.Object.Get(true) == Object) Found = &Previous;
      }
      if (Found) {
        Kept.push_back(std::move(*Found));
      } else {
        FNetObjectPassState Fresh;
        Fresh.Object = Object;
        Fresh.Shadow = std::make_shared<FRepShadowState>(Layout, Object->GetClass()->GetDefaultObject());
        Fresh.FastArrayKeys.assign(Layout.Cmds.size(), INDEX_NONE);
        Fresh.SharedBits.resize(Layout.Cmds.size());
        Fresh.SharedBitsPass.assign(Layout.Cmds.size(), 0);
        Kept.push_back(std::move(Fresh));
      }
      StatePtr = &Kept.back();
    }
    FNetObjectPassState& State = *StatePtr;
    for (int32 Index = 0; Index < Num(Layout.Cmds); ++Index) {
      const FRepLayoutCmd& Cmd = Layout.Cmds[static_cast<std::size_t>(Index)];
      if (Cmd.Delta) {
        if (!Cmd.bFastArray) {
          // A custom delta can only tell per connection.
          bChanged = true;
          continue;
        }
        const auto* Array = static_cast<const FFastArraySerializer*>(Cmd.Property->ContainerPtrToValuePtr<void>(Object));
        int32& Key = State.FastArrayKeys[static_cast<std::size_t>(Index)];
        if (Key != Array->GetArrayReplicationKey()) {
          Key = Array->GetArrayReplicationKey();
          bChanged = true;
        }
        continue;
      }
      void* ShadowValue = State.Shadow->GetValue(Index);
      if (!MatchesShadow(Cmd.Property, Object, ShadowValue)) {
        CopyToShadow(Cmd.Property, Object, ShadowValue);
        bChanged = true;
      }
    }
  }
  if (!bSameObjects) {
    bChanged = true;
    Info.Objects = std::move(Kept);
  }
  return bChanged;
}

void FNetDriverInternals::CallPreReplication(UObject* Object) {
  if (auto* Hooks = dynamic_cast<INetReplicationHooks*>(Object)) {
    FChangedPropertyTracker Tracker(*this);
    Hooks->PreReplication(Tracker);
  }
}

bool FNetDriverInternals::WriteProperties(FBitWriter& Out, UObject* Object, FNetObjectChannelState& State,
                                          UNetConnection* Connection, FNetObjectPassState* PassState, uint32 Pass,
                                          bool bOwner, ENetRole Role) {
  FRepShadowState& Shadow = *State.Shadow;
  const FRepLayout& Layout = Shadow.Layout;
  const bool bInitial = !State.bInitialSent;
  const TArray<uint8>* Overrides = nullptr;
  auto OverrideIt = ActiveOverrides.find(FWeakObjectPtr(Object));
  if (OverrideIt != ActiveOverrides.end() && OverrideIt->second.size() == Layout.Cmds.size()) Overrides = &OverrideIt->second;
  FConnectionPackageMap Map(*this, Connection);
  bool bWrote = false;
  bool bPendingResend = false;
  for (int32 Index = 0; Index < Num(Layout.Cmds); ++Index) {
    const FRepLayoutCmd& Cmd = Layout.Cmds[static_cast<std::size_t>(Index)];
    if (!ConditionAllows(Cmd.Condition, bInitial, bOwner, Role)) continue;
    if (Overrides && !(*Overrides)[static_cast<std::size_t>(Index)]) continue;
    uint32 Header = static_cast<uint32>(Index + 1);
    if (Cmd.Delta) {
      FBitWriter Delta;
      std::shared_ptr<INetDeltaBaseState> NewState;
      FNetDeltaSerializeInfo Info;
      Info.Writer = &Delta;
      Info.Map = &Map;
      Info.OldState = Shadow.DeltaStates[static_cast<std::size_t>(Index)].get();
      Info.NewState = &NewState;
      Info.bIsInitial = bInitial;
      Info.Object = Object;
      const bool bChanged = Cmd.Delta(Cmd.Property->ContainerPtrToValuePtr<void>(Object), Info);
      if (NewState) Shadow.DeltaStates[static_cast<std::size_t>(Index)] = NewState;
      bPendingResend |= Info.bOutHasUnmapped;
      if (bChanged) {
        UE_LOG(LogRep, VeryVerbose, "Sending delta %s.%s", *Object->GetName(), *Cmd.Property->GetName());
        Out.SerializeIntPacked(Header);
        WriteBlock(Out, Delta);
        bWrote = true;
      }
      continue;
    }
    void* ShadowValue = Shadow.GetValue(Index);
    if (!Shadow.ForceResend[static_cast<std::size_t>(Index)] && MatchesShadow(Cmd.Property, Object, ShadowValue)) continue;
    UE_LOG(LogRep, VeryVerbose, "Sending %s.%s", *Object->GetName(), *Cmd.Property->GetName());
    Out.SerializeIntPacked(Header);
    if (PassState && Cmd.bSharedBits) {
      // The value is the same for every connection during one pass.
      FBitWriter& Bits = PassState->SharedBits[static_cast<std::size_t>(Index)];
      uint32& BitsPass = PassState->SharedBitsPass[static_cast<std::size_t>(Index)];
      if (BitsPass != Pass) {
        Bits.Reset();
        FNetSerializeContext SharedCtx{&Map};
        FNetPropertySerializer::WriteProperty(Bits, Cmd.Property, Object, SharedCtx);
        BitsPass = Pass;
      }
      Out.AppendBits(Bits);
      CopyToShadow(Cmd.Property, Object, ShadowValue);
      Shadow.ForceResend[static_cast<std::size_t>(Index)] = 0;
      bWrote = true;
      continue;
    }
    FNetSerializeContext Ctx{&Map};
    FNetPropertySerializer::WriteProperty(Out, Cmd.Property, Object, Ctx);
    CopyToShadow(Cmd.Property, Object, ShadowValue);
    Shadow.ForceResend[static_cast<std::size_t>(Index)] = Ctx.bHasUnmapped ? 1 : 0;
    bWrote = true;
  }
  uint32 End = 0;
  Out.SerializeIntPacked(End);
  State.bInitialSent = true;
  for (uint8 Resend : Shadow.ForceResend) bPendingResend |= Resend != 0;
  State.bPendingResend = bPendingResend;
  return bWrote;
}

bool FNetDriverInternals::WriteActor(UNetConnection* Connection, AActor* Actor, bool bOpening, FNetActorInfo* Info) {
  FNetConnectionState& ConnState = Connection->GetState();
  const FNetworkGUID ActorGUID = AssignGUID(Actor);
  FActorChannelState& Channel = ConnState.ActorChannels[ActorGUID];
  if (bOpening) {
    Channel = FActorChannelState();
    Channel.ActorGUID = ActorGUID;
    Channel.Actor = Actor;
    ConnState.KnownGUIDs.insert(ActorGUID);
  }
  const bool bOwner = Connection->OwnsActor(Actor);
  const ENetRole Role = RoleFor(Actor, Connection);

  FBitWriter Msg;
  WriteMessageType(Msg, ENetMessage::Actor);
  uint32 GUID = ActorGUID;
  Msg.SerializeIntPacked(GUID);
  Msg.WriteBit(bOpening);
  if (bOpening) {
    FString ClassPath = ClassPathOf(Actor->GetClass());
    FName Name = Actor->GetFName();
    Msg << ClassPath << Name;
    Msg.WriteBit(Actor->IsNameStableForNetworking());
    Msg.WriteBit(Actor == Connection->GetOwningActor());
    FVector Location = Actor->GetActorLocation();
    FRotator Rotation = Actor->GetActorRotation();
    Msg << Location.X << Location.Y << Location.Z << Rotation.Pitch << Rotation.Yaw << Rotation.Roll;
  }
  const bool bRoleChanged = bOpening || Channel.SentRole != Role;
  Msg.WriteBit(bRoleChanged);
  if (bRoleChanged) {
    uint32 RoleValue = static_cast<uint32>(Role);
    Msg.SerializeInt(RoleValue, ROLE_MAX);
    Channel.SentRole = Role;
  }

  TArray<UObject*> Objects;
  GatherObjects(Actor, Connection, Objects);
  bool bAnyObject = false;
  TArray<FNetworkGUID> Present;
  for (UObject* Object : Objects) {
    const FNetworkGUID ObjectGUID = AssignGUID(Object);
    Present.push_back(ObjectGUID);
    FNetObjectChannelState* State = Channel.FindObject(ObjectGUID);
    if (!State) {
      Channel.Objects.emplace_back();
      State = &Channel.Objects.back();
      State->GUID = ObjectGUID;
      State->Object = Object;
      State->Shadow = std::make_unique<FRepShadowState>(FRepLayout::Get(Object->GetClass()),
                                                        Object->GetClass()->GetDefaultObject());
    }
    const bool bNew = !State->bInitialSent;
    FBitWriter Block;
    FNetObjectPassState* PassState = nullptr;
    if (Info) {
      for (FNetObjectPassState& Candidate : Info->Objects) {
        if (Candidate.Object.Get(true) == Object) PassState = &Candidate;
      }
    }
    const bool bChanged =
        WriteProperties(Block, Object, *State, Connection, PassState, Info ? Info->Pass : 0, bOwner, Role);
    if (!bNew && !bChanged) continue;
    Msg.WriteBit(true);
    uint32 ObjectGUIDValue = ObjectGUID;
    Msg.SerializeIntPacked(ObjectGUIDValue);
    Msg.WriteBit(bNew);
    if (bNew && Object != Actor) {
      FString ClassPath = ClassPathOf(Object->GetClass());
      FName Name = Object->GetFName();
      uint32 OuterGUID = FindGUID(Object->GetOuter());
      if (!ConnState.KnownGUIDs.contains(OuterGUID)) OuterGUID = ActorGUID;
      Msg << ClassPath << Name;
      Msg.SerializeIntPacked(OuterGUID);
    }
    WriteBlock(Msg, Block);
    ConnState.KnownGUIDs.insert(ObjectGUID);
    bAnyObject = true;
  }
  Msg.WriteBit(false);
  Channel.bPendingResend = false;
  for (const FNetObjectChannelState& State : Channel.Objects) Channel.bPendingResend |= State.bPendingResend;

  // Sub-objects that left the list (or the object itself is gone).
  TArray<std::pair<FNetworkGUID, bool>> Removed;
  for (std::size_t I = 1; I < Channel.Objects.size();) {
    FNetObjectChannelState& State = Channel.Objects[I];
    if (Contains(Present, State.GUID)) {
      ++I;
      continue;
    }
    Removed.emplace_back(State.GUID, !State.Object.IsValid());
    ConnState.KnownGUIDs.erase(State.GUID);
    Channel.Objects.erase(Channel.Objects.begin() + static_cast<std::ptrdiff_t>(I));
  }
  uint32 NumRemoved = static_cast<uint32>(Removed.size());
  Msg.SerializeIntPacked(NumRemoved);
  for (auto& [RemovedGUID, bDestroyed] : Removed) {
    uint32 Value = RemovedGUID;
    Msg.SerializeIntPacked(Value);
    Msg.WriteBit(bDestroyed);
  }

  if (!bOpening && !bRoleChanged && !bAnyObject && Removed.empty()) return false;
  UE_LOG(LogRep, VeryVerbose, "Actor message for %s: %d bits (open %d)", *Actor->GetName(), int(Msg.GetNumBits()), int(bOpening));
  ConnState.Reliable.AppendBits(Msg);
  return true;
}

void FNetDriverInternals::CloseActorChannel(UNetConnection* Connection, FNetworkGUID ActorGUID, ENetMessage Reason) {
  FNetConnectionState& ConnState = Connection->GetState();
  auto It = ConnState.ActorChannels.find(ActorGUID);
  if (It == ConnState.ActorChannels.end()) return;
  for (const FNetObjectChannelState& Object : It->second.Objects) ConnState.KnownGUIDs.erase(Object.GUID);
  ConnState.KnownGUIDs.erase(ActorGUID);
  ConnState.ActorChannels.erase(It);
  WriteMessageType(ConnState.Reliable, Reason);
  uint32 GUID = ActorGUID;
  ConnState.Reliable.SerializeIntPacked(GUID);
}

bool FNetDriverInternals::EnsureActorOpen(UNetConnection* Connection, AActor* Actor) {
  const FNetworkGUID GUID = FindGUID(Actor);
  if (GUID && Connection->GetState().ActorChannels.contains(GUID)) return true;
  return WriteActor(Connection, Actor, true);
}

void FNetDriverInternals::ReplicateActors(float DeltaSeconds) {
  UWorld* W = World();
  if (!W) return;
  Driver->Stats.ActorsConsideredLastFlush = 0;
  Driver->Stats.ActorsWrittenLastFlush = 0;
  TArray<UNetConnection*> Connections;
  for (UNetConnection* C : Driver->ClientConnections) {
    if (C->GetConnectionState() == ENetConnectionState::Open) Connections.push_back(C);
  }

  // Actors destroyed since the last send.
  for (UNetConnection* Connection : Connections) {
    TArray<FNetworkGUID> Gone;
    for (const auto& [GUID, Channel] : Connection->GetState().ActorChannels) {
      AActor* Actor = Cast<AActor>(Channel.Actor.Get());
      if (!Actor || Actor->IsActorBeingDestroyed()) Gone.push_back(GUID);
    }
    for (FNetworkGUID GUID : Gone) CloseActorChannel(Connection, GUID, ENetMessage::DestroyActor);
  }

  const double Now = W->GetTimeSeconds();
  for (ULevel* Level : W->GetLevels()) {
    if (!Level) continue;
    for (AActor* Actor : Level->GetLiveActors()) {
      if (!Actor->GetIsReplicated() || Actor->IsActorBeingDestroyed() || !Actor->HasAuthority()) continue;
      FNetActorInfo& Info = ActorInfo[FWeakObjectPtr(Actor)];
      if (Now < Info.NextUpdateTime && !Info.bForceUpdate) continue;
      ++Driver->Stats.ActorsConsideredLastFlush;
      const float Frequency = Actor->NetUpdateFrequency > 0.001f ? Actor->NetUpdateFrequency : 0.001f;
      Info.NextUpdateTime = Now + 1.0 / Frequency;
      Info.bForceUpdate = false;

      CallPreReplication(Actor);
      ++Info.Pass;
      const bool bActorChanged = DetectActorChanges(Actor, Info);
      const ENetDormancy Dormancy = Actor->NetDormancy;
      const bool bDormant = Dormancy == DORM_DormantAll || Dormancy == DORM_Initial;
      // A placed or stable-named actor exists on every client already; asleep from the start
      // it is not sent until it wakes or is flushed.
      const bool bStartupDormant =
          Dormancy == DORM_Initial && (Actor->IsNetStartupActor() || Actor->IsNameStableForNetworking());
      bool bWroteAny = false;
      // Assigned by the first connection that opens the actor.
      FNetworkGUID GUID = FindGUID(Actor);
      for (UNetConnection* Connection : Connections) {
        FNetConnectionState& ConnState = Connection->GetState();
        auto ChannelIt = GUID ? ConnState.ActorChannels.find(GUID) : ConnState.ActorChannels.end();
        const bool bOpen = ChannelIt != ConnState.ActorChannels.end();
        if (!IsRelevant(Actor, Connection)) {
          if (bOpen) CloseActorChannel(Connection, GUID, ENetMessage::CloseActor);
          continue;
        }
        if (!bOpen) {
          if (bStartupDormant && Info.DormancyFlushes == 0) continue;
          bWroteAny |= WriteActor(Connection, Actor, true, &Info);
          GUID = FindGUID(Actor);
          FActorChannelState& Opened = ConnState.ActorChannels[GUID];
          Opened.SeenDormancyFlushes = Info.DormancyFlushes;
          Opened.LastPass = Info.Pass;
          continue;
        }
        FActorChannelState& Channel = ChannelIt.value();
        if (bDormant && Channel.SeenDormancyFlushes == Info.DormancyFlushes) continue;
        Channel.SeenDormancyFlushes = Info.DormancyFlushes;
        // Up to date at the previous pass and nothing changed since: nothing to compare.
        const bool bUpToDate = !bActorChanged && !Channel.bPendingResend && Channel.LastPass + 1 == Info.Pass;
        Channel.LastPass = Info.Pass;
        if (bUpToDate) continue;
        bWroteAny |= WriteActor(Connection, Actor, false, &Info);
      }
      if (bWroteAny) ++Driver->Stats.ActorsWrittenLastFlush;
    }
  }

  // Forget ids of objects that no longer exist.
  EraseStale(ObjectToGUID, [](const auto& Entry) { return !Entry.first.IsValid(true); });
  EraseStale(GUIDToObject, [](const auto& Entry) { return !Entry.second.IsValid(true); });
  EraseStale(ActorInfo, [](const auto& Entry) { return !Entry.first.IsValid(true); });
  EraseStale(ActiveOverrides, [](const auto& Entry) { return !Entry.first.IsValid(true); });
}

// ---- Remote calls --------------------------------------------------------------------------

void UNetDriver::ProcessRemoteFunction(AActor* Actor, UFunction* Function, void* Parms, UObject* SubObject) {
  if (!IsValid(Actor) || !Function) return;
  UObject* Target = SubObject ? SubObject : Actor;
  if (bIsServer) {
    if (Function->HasAnyFunctionFlags(FUNC_NetMulticast)) {
      for (UNetConnection* Connection : ClientConnections) {
        if (Connection->GetConnectionState() != ENetConnectionState::Open) continue;
        const FNetworkGUID GUID = Internals->FindGUID(Actor);
        const bool bOpen = GUID && Connection->GetState().ActorChannels.contains(GUID);
        if (!bOpen && !Internals->IsRelevant(Actor, Connection)) continue;
        if (!Internals->EnsureActorOpen(Connection, Actor)) continue;
        Internals->WriteRemoteCall(Connection, Target, Function, Parms);
      }
      return;
    }
    if (Function->HasAnyFunctionFlags(FUNC_NetClient)) {
      UNetConnection* Connection = GetOwningConnection(Actor);
      if (!Connection || Connection->GetConnectionState() != ENetConnectionState::Open) {
        UE_LOG(LogNet, Warning, "No owning connection for %s: %s is not sent.", *Actor->GetName(), *Function->GetName());
        return;
      }
      Internals->EnsureActorOpen(Connection, Actor);
      Internals->WriteRemoteCall(Connection, Target, Function, Parms);
    }
    return;
  }
  if (Function->HasAnyFunctionFlags(FUNC_NetServer)) {
    if (!ServerConnection || ServerConnection->IsClosed()) return;
    if (!Internals->FindGUID(Target)) {
      UE_LOG(LogNet, Warning, "%s on %s is not sent: the server does not know the object.", *Function->GetName(),
             *Target->GetName());
      return;
    }
    Internals->WriteRemoteCall(ServerConnection, Target, Function, Parms);
  }
}

void FNetDriverInternals::WriteRemoteCall(UNetConnection* Connection, UObject* Target, UFunction* Function,
                                          void* Parms) {
  const FNetworkGUID GUID = FindGUID(Target);
  if (!GUID || (Driver->IsServer() && !Connection->GetState().KnownGUIDs.contains(GUID))) return;
  FBitWriter Msg;
  WriteMessageType(Msg, ENetMessage::RemoteCall);
  uint32 GUIDValue = GUID;
  FName Name = Function->GetFName();
  Msg.SerializeIntPacked(GUIDValue);
  Msg << Name;
  FBitWriter Args;
  FConnectionPackageMap Map(*this, Connection);
  FNetSerializeContext Ctx{&Map};
  FNetPropertySerializer::WriteParms(Args, Function, Parms, Ctx);
  WriteBlock(Msg, Args);
  FNetConnectionState& State = Connection->GetState();
  if (Function->HasAnyFunctionFlags(FUNC_NetReliable)) {
    State.Reliable.AppendBits(Msg);
  } else {
    State.Unreliable.push_back(std::move(Msg));
  }
}

void FNetDriverInternals::ReceiveRemoteCall(UNetConnection* Connection, FBitReader& Ar) {
  uint32 GUID = 0;
  FName Name;
  Ar.SerializeIntPacked(GUID);
  Ar << Name;
  FBitWriter ArgsBits;
  if (!ReadBlock(Ar, ArgsBits)) return;
  const bool bServer = Driver->IsServer();
  auto Reject = [&](const char* Why) {
    ++Driver->Stats.RejectedRemoteCalls;
    UE_LOG(LogNet, Warning, "Refused remote call %s: %s", *Name.ToString(), Why);
  };
  if (bServer && !Connection->GetState().KnownGUIDs.contains(GUID)) {
    Reject("the connection does not have the object.");
    return;
  }
  UObject* Target = FindObject(GUID);
  if (!IsValid(Target)) {
    // Late unreliable traffic for an object that is gone: not an offence.
    if (!bServer) return;
    Reject("the object does not exist.");
    return;
  }
  UFunction* Function = Target->FindFunction(Name);
  const EFunctionFlags Wanted = bServer ? FUNC_NetServer : static_cast<EFunctionFlags>(FUNC_NetClient | FUNC_NetMulticast);
  if (!Function || !Function->HasAnyFunctionFlags(FUNC_Net) || !Function->HasAnyFunctionFlags(Wanted)) {
    Reject(bServer ? "it is not a server function." : "it is not a client function.");
    return;
  }
  if (bServer) {
    AActor* Owner = OwningActorOf(Target);
    if (!Owner || !Connection->OwnsActor(Owner)) {
      UE_LOG(LogNet, Warning, "Refused remote call %s on %s: the sending connection does not own it.",
             *Name.ToString(), *Target->GetName());
      ++Driver->Stats.RejectedRemoteCalls;
      return;
    }
  }
  QD::Net::FParmsBlock Parms(Function);
  FBitReader Args(ArgsBits.GetData(), ArgsBits.GetNumBits());
  FConnectionPackageMap Map(*this, Connection);
  FNetSerializeContext Ctx{&Map};
  FNetPropertySerializer::ReadParms(Args, Function, Parms.Get(), Ctx);
  if (Args.IsError()) {
    Reject("its arguments are malformed.");
    return;
  }
  Function->Invoke(Target, Parms.Get());
}

// ---- Client: actors ------------------------------------------------------------------------

void FNetDriverInternals::ReceiveActor(FBitReader& Ar) {
  UWorld* W = World();
  uint32 ActorGUID = 0;
  Ar.SerializeIntPacked(ActorGUID);
  const bool bOpening = Ar.ReadBit();
  FString ClassPath;
  FName Name;
  bool bStable = false, bConnectionOwner = false;
  FVector Location;
  FRotator Rotation;
  if (bOpening) {
    Ar << ClassPath << Name;
    bStable = Ar.ReadBit();
    bConnectionOwner = Ar.ReadBit();
    Ar << Location.X << Location.Y << Location.Z << Rotation.Pitch << Rotation.Yaw << Rotation.Roll;
  }
  uint32 RoleValue = ROLE_SimulatedProxy;
  const bool bRoleChanged = Ar.ReadBit();
  if (bRoleChanged) Ar.SerializeInt(RoleValue, ROLE_MAX);
  if (Ar.IsError() || !W) return;

  AActor* Actor = nullptr;
  bool bSpawnedHere = false;
  if (bOpening) {
    UClass* Class = ResolveClassPath(ClassPath);
    if (!Class || !Class->IsChildOf(AActor::StaticClass()) || !Class->CanBeInstantiated()) {
      UE_LOG(LogNet, Warning, "Cannot open actor %s: unknown actor class %s.", *Name.ToString(), *ClassPath);
    } else if (bStable) {
      // Each machine made this actor itself under the same name: pair them.
      AActor* Found = W->PersistentLevel ? Cast<AActor>(StaticFindObjectFast(AActor::StaticClass(), W->PersistentLevel, Name))
                                         : nullptr;
      if (Found && Found->GetClass() != Class) {
        UE_LOG(LogNet, Warning, "Cannot pair actor %s: it is a %s here and a %s on the server.", *Name.ToString(),
               *Found->GetClass()->GetName(), *Class->GetName());
      } else if (Found) {
        Actor = Found;
      } else {
        FActorSpawnParameters Params;
        Params.Name = Name;
        Params.NameMode = ESpawnActorNameMode::Required_ReturnNull;
        Params.bRemoteOwned = true;
        Params.bNoFail = true;
        Actor = W->SpawnActor(Class, &Location, &Rotation, Params);
        bSpawnedHere = Actor != nullptr;
      }
    } else {
      FActorSpawnParameters Params;
      Params.Name = Name;
      Params.NameMode = ESpawnActorNameMode::Requested;
      Params.bRemoteOwned = true;
      Params.bNoFail = true;
      Actor = W->SpawnActor(Class, &Location, &Rotation, Params);
      bSpawnedHere = Actor != nullptr;
    }
    if (Actor) {
      MapGUID(ActorGUID, Actor);
      if (bSpawnedHere) NetCreated.insert(ActorGUID);
      if (bConnectionOwner && Driver->ServerConnection) Driver->ServerConnection->SetOwningActor(Actor);
    }
  } else {
    Actor = Cast<AActor>(FindObject(ActorGUID));
  }
  if (Actor && bRoleChanged) {
    Actor->SetRole(static_cast<ENetRole>(RoleValue));
    Actor->SetRemoteRoleForBackwardsCompat(ROLE_Authority);
  }

  // Object blocks: the actor, its replicated components and sub-objects.
  TArray<FObjectNotifies> Notifies;
  while (!Ar.IsError() && Ar.ReadBit()) {
    uint32 ObjectGUID = 0;
    Ar.SerializeIntPacked(ObjectGUID);
    const bool bNew = Ar.ReadBit();
    FString ObjectClassPath;
    FName ObjectName;
    uint32 OuterGUID = 0;
    const bool bIsActor = ObjectGUID == ActorGUID;
    if (bNew && !bIsActor) {
      Ar << ObjectClassPath << ObjectName;
      Ar.SerializeIntPacked(OuterGUID);
    }
    FBitWriter Block;
    if (!ReadBlock(Ar, Block)) break;

    UObject* Target = nullptr;
    if (bIsActor) {
      Target = Actor;
    } else if (bNew && Actor) {
      UObject* Outer = FindObject(OuterGUID);
      if (!Outer) Outer = Actor;
      UClass* Class = ResolveClassPath(ObjectClassPath);
      UObject* Found = StaticFindObjectFast(UObject::StaticClass(), Outer, ObjectName);
      if (!Class || !Class->CanBeInstantiated()) {
        UE_LOG(LogNet, Warning, "Cannot create sub-object %s: unknown class %s.", *ObjectName.ToString(), *ObjectClassPath);
      } else if (Found && Found->GetClass() != Class) {
        UE_LOG(LogNet, Warning, "Cannot pair sub-object %s: it is a %s here and a %s on the server.",
               *ObjectName.ToString(), *Found->GetClass()->GetName(), *Class->GetName());
      } else if (Found) {
        Target = Found;
      } else if (Class->IsChildOf(UActorComponent::StaticClass())) {
        auto* Component = NewObject<UActorComponent>(Actor, Class, ObjectName);
        if (Component) {
          Component->RegisterComponent();
          NetCreated.insert(ObjectGUID);
        }
        Target = Component;
      } else {
        Target = NewObject<UObject>(Outer, Class, ObjectName);
        if (Target) NetCreated.insert(ObjectGUID);
      }
      if (Target) {
        MapGUID(ObjectGUID, Target);
        AddUnique(ActorSubObjects[ActorGUID], ObjectGUID);
      }
    } else if (!bNew) {
      Target = FindObject(ObjectGUID);
    }
    if (!Target) continue;
    FBitReader BlockReader(Block.GetData(), Block.GetNumBits());
    if (!ReadProperties(BlockReader, Target, Driver->ServerConnection, Notifies)) {
      UE_LOG(LogNet, Warning, "Malformed properties for %s.", *Target->GetName());
    }
  }
  // Every value of the update is in place: now the handlers, object by object.
  for (FObjectNotifies& Pending : Notifies) RunNotifies(Pending);
  Notifies.clear();
  uint32 NumRemoved = 0;
  Ar.SerializeIntPacked(NumRemoved);
  for (uint32 I = 0; I < NumRemoved && !Ar.IsError(); ++I) {
    uint32 RemovedGUID = 0;
    Ar.SerializeIntPacked(RemovedGUID);
    const bool bDestroyed = Ar.ReadBit();
    if (Ar.IsError()) break;
    if (bDestroyed || NetCreated.contains(RemovedGUID)) DestroyNetObject(RemovedGUID);
    UnmapGUID(RemovedGUID);
    if (auto It = ActorSubObjects.find(ActorGUID); It != ActorSubObjects.end()) RemoveAll(It.value(), RemovedGUID);
  }
  if (bSpawnedHere && Actor && IsValid(Actor)) Actor->PostNetInit();
}

void FNetDriverInternals::DestroyNetObject(FNetworkGUID GUID) {
  UObject* Object = FindObject(GUID);
  NetCreated.erase(GUID);
  if (!IsValid(Object)) return;
  if (auto* Actor = Cast<AActor>(Object)) {
    Actor->Destroy(true);
  } else if (auto* Component = Cast<UActorComponent>(Object)) {
    Component->DestroyComponent();
  } else {
    Object->MarkAsGarbage();
  }
}

void FNetDriverInternals::ReceiveDestroy(FBitReader& Ar, bool bDestroyed) {
  uint32 GUID = 0;
  Ar.SerializeIntPacked(GUID);
  if (Ar.IsError()) return;
  if (auto It = ActorSubObjects.find(GUID); It != ActorSubObjects.end()) {
    for (FNetworkGUID Sub : It->second) {
      if (NetCreated.contains(Sub)) NetCreated.erase(Sub);
      UnmapGUID(Sub);
    }
    ActorSubObjects.erase(It);
  }
  // Actors this client made for itself (stable names) stay; the server only stops sending.
  const bool bOurs = NetCreated.contains(GUID);
  if (bOurs || bDestroyed) {
    if (bOurs) DestroyNetObject(GUID);
  }
  UnmapGUID(GUID);
}

bool FNetDriverInternals::ReadProperties(FBitReader& Ar, UObject* Object, UNetConnection* Connection,
                                         TArray<FObjectNotifies>& Out) {
  const FRepLayout& Layout = FRepLayout::Get(Object->GetClass());
  auto* Hooks = dynamic_cast<INetReplicationHooks*>(Object);
  if (Hooks) Hooks->PreNetReceive();
  TArray<FPendingNotify> Notifies;
  FConnectionPackageMap Map(*this, Connection);
  bool bOk = true;
  while (true) {
    uint32 Header = 0;
    Ar.SerializeIntPacked(Header);
    if (Ar.IsError()) {
      bOk = false;
      break;
    }
    if (Header == 0) break;
    const int32 Index = static_cast<int32>(Header) - 1;
    if (Index >= Num(Layout.Cmds)) {
      Ar.SetError();
      bOk = false;
      break;
    }
    const FRepLayoutCmd& Cmd = Layout.Cmds[static_cast<std::size_t>(Index)];
    if (Cmd.Delta) {
      FBitWriter DeltaBits;
      if (!ReadBlock(Ar, DeltaBits)) {
        bOk = false;
        break;
      }
      FBitReader Delta(DeltaBits.GetData(), DeltaBits.GetNumBits());
      FNetDeltaSerializeInfo Info;
      Info.Reader = &Delta;
      Info.Map = &Map;
      Info.Object = Object;
      if (!Cmd.Delta(Cmd.Property->ContainerPtrToValuePtr<void>(Object), Info) || Delta.IsError()) {
        bOk = false;
        break;
      }
      if (Cmd.RepNotify) Notifies.push_back({&Cmd, nullptr});
      continue;
    }
    std::unique_ptr<FValueCopy> Old;
    if (Cmd.RepNotify) Old = std::make_unique<FValueCopy>(Cmd.Property, Object);
    FNetSerializeContext Ctx{&Map};
    FNetPropertySerializer::ReadProperty(Ar, Cmd.Property, Object, Ctx);
    if (Ar.IsError()) {
      bOk = false;
      break;
    }
    if (Cmd.RepNotify && (Cmd.NotifyCondition == REPNOTIFY_Always || !Old->Matches(Object))) {
      // One notification per property per update, with the value from before the update.
      bool bQueued = false;
      for (const auto& Pending : Notifies) bQueued |= Pending.Cmd == &Cmd;
      if (!bQueued) Notifies.push_back({&Cmd, std::move(Old)});
    }
  }
  if (Hooks) Hooks->PostNetReceive();
  FObjectNotifies& Pending = Out.emplace_back();
  Pending.Object = Object;
  Pending.Notifies = std::move(Notifies);
  return bOk;
}

void FNetDriverInternals::RunNotifies(FObjectNotifies& Pending) {
  UObject* Object = Pending.Object.Get();
  if (!IsValid(Object)) return;
  for (FPendingNotify& Notify : Pending.Notifies) {
    UFunction* Function = Notify.Cmd->RepNotify;
    if (!IsValid(Object)) return;
    QD::Net::FParmsBlock Parms(Function);
    if (Notify.Cmd->bNotifyTakesOldValue && Notify.Old) {
      const FProperty* Parm = Function->GetOwnProperties().front();
      Parm->CopySingleValue(Parm->ContainerPtrToValuePtr<void>(Parms.Get()), Notify.Old->At(0));
    }
    Function->Invoke(Object, Parms.Get());
  }
  if (auto* Hooks = dynamic_cast<INetReplicationHooks*>(Object); Hooks && IsValid(Object)) Hooks->PostRepNotifies();
}

namespace QD::Net {
void ForceNetUpdate(AActor* Actor) {
  if (UNetDriver* Driver = IsValid(Actor) ? UNetDriver::FindForWorld(Actor->GetWorld()) : nullptr) {
    Driver->ForceNetUpdate(Actor);
  }
}
void FlushNetDormancy(AActor* Actor) {
  if (UNetDriver* Driver = IsValid(Actor) ? UNetDriver::FindForWorld(Actor->GetWorld()) : nullptr) {
    Driver->FlushNetDormancy(Actor);
  }
}
}  // namespace QD::Net
