#include "Net/NetDriver.h"

#include "Net/NetConnection.h"
#include "Net/NetDriverInternals.h"
#include "Object/ObjectArray.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "World/Actor.h"
#include "World/World.h"

using namespace QD::Net;

QD_IMPLEMENT_CLASS(UNetDriver, QDNet) { R.ClassFlags(CLASS_Transient); }

namespace {
// Drivers by world. A world has at most one.
TArray<std::pair<FWeakObjectPtr, TWeakObjectPtr<UNetDriver>>>& DriverRegistry() {
  static TArray<std::pair<FWeakObjectPtr, TWeakObjectPtr<UNetDriver>>> Registry;
  return Registry;
}
}  // namespace

FNetDriverInternals::FNetDriverInternals(UNetDriver* InDriver) : Driver(InDriver) {
  DeletionListener = FUObjectArray::Get().AddDeletionListener([this](UObject* Object, int32) { OnObjectDeleted(Object); });
}

FNetDriverInternals::~FNetDriverInternals() { FUObjectArray::Get().RemoveDeletionListener(DeletionListener); }

void FNetDriverInternals::OnObjectDeleted(UObject* Object) {
  const FWeakObjectPtr Key(Object);
  GUIDs.ForgetObject(Key);
  ActorInfo.unordered_erase(Key);
  ActiveOverrides.unordered_erase(Key);
}

// ---- Driver ------------------------------------------------------------------------------

FOnNetDriverEvent FNetDelegates::OnServerListening;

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

void UNetDriver::SetLoginHandler(FNetLoginHandler Handler) { LoginHandler = std::move(Handler); }
void UNetDriver::SetPostLoginHandler(FNetConnectionHandler Handler) { PostLoginHandler = std::move(Handler); }
void UNetDriver::SetLogoutHandler(FNetConnectionHandler Handler) { LogoutHandler = std::move(Handler); }

void UNetDriver::NotifyLogout(UNetConnection* Connection) {
  if (LogoutHandler && World.IsValid()) LogoutHandler(World.Get(), Connection);
}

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
  FNetDelegates::OnServerListening.Broadcast(this);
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
    NotifyLogout(Connection);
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
