#include "Net/NetDriver.h"

#include <algorithm>
#include <random>

#include "Core/Threading.h"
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

FNetServerReplication::FNetServerReplication(FNetDriverInternals& InNet) : Net(InNet), Driver(InNet.Driver) {
  // Room for the usual actor message, so the first pass that shares one allocates nothing more.
  for (FPreShiftedBits& Copies : ScratchSharedCopies) Copies.Reserve(64 * 8);
}

FNetServerReplication::~FNetServerReplication() {
  if (UWorld* Hooked = DestroyHookWorld.Get(true)) {
    Hooked->RemoveOnActorDestroyedHandler(DestroyHook);
    Hooked->RemoveOnActorSpawnedHandler(SpawnHook);
  }
}

void FNetServerReplication::OnObjectDeleted(const FWeakObjectPtr& Key, bool bActor) {
  if (bActor) {
    bActorsMayBeGone = true;
    ++ActorListSerial;
  }
  if (ActorInfo.unordered_erase(Key)) {
    ActorInfoByIndex.clear();
    ++ActorInfoRemovals;
  }
  ActiveOverrides.unordered_erase(Key);
}

FNetClientReplication::FNetClientReplication(FNetDriverInternals& InNet) : Net(InNet), Driver(InNet.Driver) {}

FNetHandshake::FNetHandshake(FNetDriverInternals& InNet) : Net(InNet), Driver(InNet.Driver), Random(std::random_device{}()) {}

FNetDriverInternals::FNetDriverInternals(UNetDriver* InDriver)
    : Driver(InDriver), Server(*this), Client(*this), Handshake(*this) {
  DeletionListener = FUObjectArray::Get().AddDeletionListener([this](UObject* Object, int32) { OnObjectDeleted(Object); });
}

FNetDriverInternals::~FNetDriverInternals() { FUObjectArray::Get().RemoveDeletionListener(DeletionListener); }

FString FNetDriverInternals::Describe(const UNetConnection* Connection) const {
  if (!Connection) return "no connection";
  FString Text = FString::Printf("connection %s", *Connection->GetName());
  const FString Player = FindOptionValue(Connection->GetRequestOptions(), "Name");
  if (!Player.empty()) Text += FString::Printf(" (player \"%s\")", *EscapePeerText(Player));
  return Text;
}

void FNetDriverInternals::RefuseInput(UNetConnection* Connection, const FString& What) {
  if (!Connection || Connection->IsClosed()) return;
  const FNetDriverSettings& Settings = Driver->GetSettings();
  FNetRefusalState& Refusals = Connection->GetState().Refusals;
  const double Now = Driver->GetClockSeconds();
  if (Refusals.WindowStart < 0.0 || Now - Refusals.WindowStart >= Settings.RefusalWindowSeconds) {
    Refusals.WindowStart = Now;
    Refusals.InWindow = 0;
  }
  ++Refusals.InWindow;
  if (Refusals.LastWarning < 0.0 || Now - Refusals.LastWarning >= Settings.RefusalWindowSeconds) {
    const FString Suppressed =
        Refusals.Suppressed > 0 ? FString::Printf(" (%d more refused since the last warning)", Refusals.Suppressed) : FString();
    UE_LOG(LogNet, Warning, "Refused input from %s: %s%s", *Describe(Connection), *What, *Suppressed);
    Refusals.LastWarning = Now;
    Refusals.Suppressed = 0;
  } else {
    ++Refusals.Suppressed;
  }
  if (Refusals.InWindow > Settings.MaxRefusalsPerWindow) CloseForFault(Connection, "Too much refused input.");
}

void FNetDriverInternals::CloseForFault(UNetConnection* Connection, const FString& Reason) {
  if (!Connection || Connection->IsClosed()) return;
  UE_LOG(LogNet, Warning, "Closing %s: %s", *Describe(Connection), *EscapePeerText(Reason, 256));
  if (Driver->IsServer() && Connection->GetConnectionState() == ENetConnectionState::Open) Driver->NotifyLogout(Connection);
  SendDisconnect(Connection, Reason);
}

void FNetDriverInternals::SendDisconnect(UNetConnection* Connection, const FString& Reason) {
  FNetConnectionState& State = Connection->GetState();
  // What was queued still goes first; the reason is the last thing the peer reads.
  WriteMessageType(State.Reliable, ENetMessage::Disconnect);
  FString Copy = Reason;
  State.Reliable << Copy;
  SendPending(Connection, /*bCheckBacklog=*/false);
  Connection->Close();
}

void FNetDriverInternals::ShiftStoredTimes(double Shift) {
  // Negative times mean "never" (the refusal state's marks).
  const auto Move = [Shift](double& Time) {
    if (Time >= 0.0) Time = std::max(0.0, Time + Shift);
  };
  TArray<UNetConnection*> Connections = Driver->ClientConnections;
  if (Driver->ServerConnection) Connections.push_back(Driver->ServerConnection);
  for (UNetConnection* Connection : Connections) {
    FNetConnectionState& State = Connection->GetState();
    Move(State.OpenedTime);
    Move(State.LastReceiveTime);
    Move(State.LastSendTime);
    Move(State.Ping.LastStampTime);
    Move(State.Ping.EchoReceivedTime);
    for (FNetPingState::FStamp& Stamp : State.Ping.Outstanding) Move(Stamp.SentTime);
    Move(State.Refusals.WindowStart);
    Move(State.Refusals.LastWarning);
  }
  Move(Handshake.LastLinkRefusalWarning);
}

void FNetDriverInternals::OnObjectDeleted(UObject* Object) {
  const FWeakObjectPtr Key(Object);
  GUIDs.ForgetObject(Key);
  Server.OnObjectDeleted(Key, Object && Object->IsA(AActor::StaticClass()));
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
  for (const FNetworkGUID& GUID : Internals->Client.NetCreated) Collector.AddReferencedObject(Internals->FindObject(GUID));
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
  // The options go with the login, once the server's challenge came back.
  Internals->Handshake.JoinOptions = Options;
  FBitWriter& Out = ServerConnection->GetState().Reliable;
  WriteMessageType(Out, ENetMessage::Hello);
  uint32 Version = ProtocolVersion;
  Out << Version;
  ServerConnection->GetState().LastReceiveTime = GetClockSeconds();
  AttachToWorld();
  return true;
}

void UNetDriver::Shutdown() {
  for (UNetConnection* Connection : ClientConnections) {
    if (Connection->IsClosed()) continue;
    NotifyLogout(Connection);
    Internals->SendDisconnect(Connection, ServerShutDownReason);
  }
  if (ServerConnection && !ServerConnection->IsClosed()) Internals->SendDisconnect(ServerConnection, "The client left.");
  DetachFromWorld();
}

void UNetDriver::CloseConnection(UNetConnection* Connection, const FString& Reason) {
  if (!Connection || Connection->IsClosed() || Connection->GetDriver() != this) return;
  UE_LOG(LogNet, Log, "Closing %s: %s", *Internals->Describe(Connection), *EscapePeerText(Reason, 256));
  if (bIsServer && Connection->GetConnectionState() == ENetConnectionState::Open) NotifyLogout(Connection);
  Internals->SendDisconnect(Connection, Reason);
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

void UNetDriver::SetClock(std::function<double()> InClock) {
  // Times kept so far were read on the old clock: they move to the new one, so that no
  // connection looks silent (or fresh) for the distance between the two clocks.
  const double Before = GetClockSeconds();
  Clock = std::move(InClock);
  const double Shift = GetClockSeconds() - Before;
  if (Shift != 0.0) Internals->ShiftStoredTimes(Shift);
}

double UNetDriver::GetClockSeconds() const {
  if (Clock) return Clock();
  return FPlatformTime::Seconds();
}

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
  return !bIsServer && Internals->Handshake.bWelcomed && ServerConnection && !ServerConnection->IsClosed();
}

FNetworkGUID UNetDriver::GetGUIDForObject(const UObject* Object) const { return Internals->FindGUID(Object); }
UObject* UNetDriver::GetObjectFromGUID(FNetworkGUID GUID) const { return Internals->FindObject(GUID); }

void UNetDriver::ForceNetUpdate(AActor* Actor) {
  if (bIsServer && Actor) Internals->Server.ActorInfo[FWeakObjectPtr(Actor)].bForceUpdate = true;
}

void UNetDriver::FlushNetDormancy(AActor* Actor) {
  if (!bIsServer || !Actor) return;
  FNetActorInfo& Info = Internals->Server.ActorInfo[FWeakObjectPtr(Actor)];
  ++Info.DormancyFlushes;
  Info.bForceUpdate = true;
}
namespace QD::Net {
FString FindOptionValue(const FString& Options, const char* Key) {
  const std::string_view View(Options);
  const std::string_view KeyView(Key);
  std::size_t Pos = 0;
  while (Pos < View.size()) {
    std::size_t End = View.find('?', Pos);
    if (End == std::string_view::npos) End = View.size();
    const std::string_view Pair = View.substr(Pos, End - Pos);
    const std::size_t Eq = Pair.find('=');
    if (Eq != std::string_view::npos && QD::Ascii::Equals(Pair.substr(0, Eq), KeyView)) return FString(Pair.substr(Eq + 1));
    Pos = End + 1;
  }
  return FString();
}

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
