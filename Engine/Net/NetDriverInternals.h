#pragma once
// What the net driver keeps besides its public state, shared by its implementation files: the
// server side (FNetServerReplication: actors, channels and the replication pass in
// NetReplicationPass.cpp, what changed in NetChangeDetector.cpp, the actor messages in
// NetActorMessageWriter.cpp), the client side (FNetClientReplication: what the server opened here,
// NetDriverReceive.cpp), the login (FNetHandshake, NetDriverReceive.cpp), and what both sides
// share (FNetDriverInternals: object ids in NetGUIDCache.cpp, the connections' traffic, remote
// calls in NetDriverRemoteCalls.cpp).

#include <cstring>
#include <memory>
#include <random>

#include "Core/CoreMinimal.h"
#include "Net/BitArchive.h"
#include "Net/DynamicCondition.h"
#include "Net/NetConnectionState.h"
#include "Net/NetDriver.h"
#include "Net/NetSerialization.h"
#include "Net/NetTransport.h"
#include "Net/NetWireFormat.h"
#include "Net/PeerText.h"
#include "Net/RepLayout.h"
#include "Net/ReplicatedSubObjects.h"
#include "Object/Delegates.h"
#include "Object/WeakObjectPtr.h"
#include "World/Actor.h"
#include "World/EngineTypes.h"

// The reason a server gives its clients when it ends its session normally.
inline constexpr const char* ServerShutDownReason = "The server shut down.";

class INetReplicationHooks;
class UClass;
class UFunction;
class UNetConnection;
class UObject;
class UWorld;
struct FObjectNotifies;

// The copies of an object's plain values a pass compares against: kept inline when they are
// few, so they lie beside what else the pass reads of the object, and in the shadow otherwise.
struct FNetPassFlatCopies {
  static constexpr std::size_t InlineBytes = 96;
  FNetPassFlatCopies() = default;
  FNetPassFlatCopies(const FNetPassFlatCopies& Other) { *this = Other; }
  FNetPassFlatCopies& operator=(const FNetPassFlatCopies& Other) {
    if (this == &Other) return *this;
    std::memcpy(Bytes, Other.Bytes, InlineBytes);
    Data = Other.Data == Other.Bytes ? Bytes : Other.Data;
    return *this;
  }
  // Takes Size bytes of copies from Shadow: inline when they fit (Shadow then no longer holds
  // them), in place otherwise.
  void Bind(uint8* Shadow, std::size_t Size) {
    if (Size <= InlineBytes) {
      if (Size > 0) std::memcpy(Bytes, Shadow, Size);
      Data = Bytes;
    } else {
      Data = Shadow;
    }
  }
  bool IsInline() const { return Data == Bytes; }

  uint8* Data = nullptr;
  alignas(16) uint8 Bytes[InlineBytes] = {};
};

// One object of an actor as it stood at the actor's last replication pass, shared by every
// connection: comparing against it once tells whether any connection can have something new.
struct FNetObjectPassState {
  // What every pass reads comes first, so it spans as few cache lines as it can.
  // The object and its layout during the latest pass.
  UObject* Live = nullptr;
  const FRepLayout* Layout = nullptr;
  bool bAnyChanged = false;
  // The latest look at the object found nothing changed and its layout holds plain values
  // alone: the next look is one comparison of its words.
  bool bQuietFlat = false;
  // The plain values' copies (the shadow's first bytes; its other values stay in Shadow).
  FNetPassFlatCopies Flat;
  // PreReplication's switches for the latest pass (none: all on); valid during that pass.
  const TArray<uint8>* Overrides = nullptr;
  // Per layout command: the value changed in the latest pass (bAnyChanged: any did).
  TArray<uint8> Changed;
  FWeakObjectPtr Object;
  // The object's network id once it has one.
  FNetworkGUID GUID = 0;
  std::shared_ptr<FRepShadowState> Shadow;
  TArray<int32> FastArrayKeys;  // per layout command; INDEX_NONE for the others
  // Per layout command: the bits of a shared value, written once per pass for every
  // connection that needs it, and the pass they were written in.
  TArray<FBitWriter> SharedBits;
  TArray<uint32> SharedBitsPass;
};

// The actor message of one pass for connections that were up to date at the previous pass and
// are sent it as the same owner relation and role: written by the first into its own reliable
// bits, copied from there by the others.
struct FSharedActorMessage {
  bool bOwner = false;
  ENetRole Role = ROLE_None;
  uint32 Pass = 0;
  // The message says something (false: the connection had nothing to be sent).
  bool bWrote = false;
};

// The actor's channel on one open connection as its replication passes see it, kept in the
// actor's pass state so that a pass over connections in step reads no connection's memory.
// SentRole, bSentAsOwner and bPendingResend copy the channel's (which only an actor write
// changes); the passes are kept here alone.
struct FActorConnectionSlot {
  // None: not open on this connection.
  FActorChannelState* Channel = nullptr;
  // The channel's opening, which tells the slot's connection and channel after they move.
  uint64 ChannelSerial = 0;
  // The actor's replication pass this channel was last brought up to date in (0: never).
  uint32 LastPass = 0;
  // The latest pass whose shared message this channel was sent without its objects' copies
  // taking the values (0: the copies are current). See FNetDriverInternals::CatchUpCopies.
  uint32 SharedPass = 0;
  // Flushes of the actor's dormancy this connection has seen.
  int32 SeenDormancyFlushes = 0;
  ENetRole SentRole = ROLE_None;
  bool bSentAsOwner = false;
  bool bPendingResend = false;

  // Takes the channel's copies after a write.
  void Load(const FActorChannelState& From) {
    SentRole = From.SentRole;
    bSentAsOwner = From.bSentAsOwner;
    bPendingResend = From.bPendingResend;
  }
};

struct FNetActorInfo {
  // What a pass over an unchanged actor reads comes first, so it spans as few cache lines as
  // it can.
  // The actor the driver's index by object number found this for.
  const AActor* IndexedFor = nullptr;
  double NextUpdateTime = 0.0;
  // The actor's replication hooks, looked up once (an object keeps its type).
  INetReplicationHooks* Hooks = nullptr;
  TArray<FNetObjectPassState> Objects;
  // The channel epoch at the end of a pass that left every connection open, relevant and in
  // step (0: none did): while it holds, a pass that finds nothing changed has nothing to do.
  uint64 InStepEpoch = 0;
  // Replication passes of this actor so far.
  uint32 Pass = 0;
  int32 DormancyFlushes = 0;
  int32 InStepDormancyFlushes = 0;
  // The actor's network id once it has one.
  FNetworkGUID ActorGUID = 0;
  uint32 SignatureSize = 0;
  bool bForceUpdate = false;
  bool bHooksKnown = false;
  // The latest pass kept the same objects and switches and every changed value is shared:
  // connections up to date before it can share one message.
  bool bShareable = false;
  // The latest pass's signature was the top owner, the role and the objects, none with
  // switches or delta values: QuickDetectActorChanges can tell the next pass's changes.
  bool bQuickCheck = false;
  // What decides which objects travel and who may get what: owner, role, objects, switches.
  // The usual short signature is kept inline, so comparing it touches no other memory.
  static constexpr std::size_t InlineSignatureSize = 6;
  uintptr_t InlineSignature[InlineSignatureSize] = {};
  TArray<uintptr_t> Signature;
  // One per open connection, in the pass's order. The channel pointers hold while the channel
  // epoch is ChannelsEpoch: channels move only as some channel opens or closes.
  TArray<FActorConnectionSlot> Slots;
  uint64 ChannelsEpoch = 0;
  TArray<FSharedActorMessage> SharedMessages;
};

// Buffers an actor write reuses from one call to the next.
struct FActorWriteScratch {
  bool bInUse = false;
  FBitWriter Msg;
  FBitWriter Block;
  TArray<UObject*> Objects;
  TArray<FNetworkGUID> Present;
  TArray<std::pair<FNetworkGUID, bool>> Removed;
  TArray<FReplicatedSubObjectInfo> SubObjects;
};

// Network ids of the objects one driver has named or been told of, both ways.
class FNetGUIDCache {
 public:
  FNetworkGUID FindGUID(const UObject* Object) const;
  UObject* FindObject(FNetworkGUID GUID) const;
  // The object's id, handing out the next one when it has none.
  FNetworkGUID AssignGUID(UObject* Object);
  // Binds an id the server chose; the id's previous object loses it.
  void MapGUID(FNetworkGUID GUID, UObject* Object);
  void UnmapGUID(FNetworkGUID GUID);
  // An object is being deleted: its id goes.
  void ForgetObject(const FWeakObjectPtr& Object);

 private:
  TMap<FNetworkGUID, FWeakObjectPtr> GUIDToObject;
  TMap<FWeakObjectPtr, FNetworkGUID> ObjectToGUID;
  FNetworkGUID NextGUID = 1;
};

namespace QD::Net {
// The topmost owner of an actor (the actor itself when it has none). Inline: the pass asks it
// of every actor.
inline AActor* TopOwner(const AActor* Actor) {
  const AActor* Top = Actor;
  for (int32 Depth = 0; Top && Depth < 64; ++Depth) {
    AActor* Next = Top->GetOwner();
    if (!Next) break;
    Top = Next;
  }
  return const_cast<AActor*>(Top);
}
// The actor an object travels with: itself, a component's owner, a sub-object's outer actor.
AActor* OwningActorOf(UObject* Object);
FString ClassPathOf(const UClass* Class);
UClass* ResolveClassPath(const FString& Path);
// The value of "?Key=Value" in join options; empty when absent.
FString FindOptionValue(const FString& Options, const char* Key);
// The longest object path a peer may send.
inline constexpr std::size_t MaxPeerPathLength = 4096;
// Walks "Outer.Name:Sub" from Start (none: from the packages) without adding to the name
// table: none when a name is empty, unknown or too long.
UObject* FindObjectByPathNoAdd(UObject* Start, const FString& Path);
// The class's reflected functions as remote calls number them on the wire: its super classes'
// first, each class's in the order it registered them; a function a subclass declares again
// keeps the number of the one it replaces. Both ends run one build, so they number alike.
const TArray<UFunction*>& FunctionTableOf(const UClass* Class);
// Function's number in Class's table; -1 when the class has no such function.
int32 FunctionIndexOf(const UClass* Class, const UFunction* Function);
// The condition a command of an object replicates under: a dynamic one is the object's choice.
inline ELifetimeCondition EffectiveCondition(ELifetimeCondition Condition, const UObject* Object, std::size_t Index) {
  return Condition == COND_Dynamic ? GetDynamicCondition(Object, static_cast<int32>(Index)) : Condition;
}
// Whether a value under Condition goes to a connection (bInitial: the channel's opening).
inline bool ConditionAllows(ELifetimeCondition Condition, bool bInitial, bool bOwner, ENetRole Role) {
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
}  // namespace QD::Net

struct FNetDriverInternals;

// The server side of a driver: what it keeps of every replicated actor and its channels on the
// connections, and the replication pass that sends them (NetReplicationPass.cpp).
struct FNetServerReplication {
  explicit FNetServerReplication(FNetDriverInternals& InNet);
  ~FNetServerReplication();
  FNetServerReplication(const FNetServerReplication&) = delete;
  FNetServerReplication& operator=(const FNetServerReplication&) = delete;

  FNetDriverInternals& Net;
  UNetDriver* Driver;
  TMap<FWeakObjectPtr, FNetActorInfo> ActorInfo;
  // ActorInfo's entries by object number, for the replication pass; emptied whenever an entry
  // goes (entries then move), so an entry found is its actor's.
  TArray<FNetActorInfo*> ActorInfoByIndex;
  FNetActorInfo& FindActorInfo(AActor* Actor);
  TMap<FWeakObjectPtr, TArray<uint8>> ActiveOverrides;
  // Reused by DetectActorChanges, which runs once per due actor.
  TArray<UObject*> ScratchCandidates;
  TArray<uintptr_t> ScratchSignature;
  TArray<const TArray<uint8>*> ScratchOverrides;
  TArray<FReplicatedSubObjectInfo> ScratchSubObjects;
  FActorWriteScratch WriteScratch;
  FBitWriter ScratchSharedBlock;
  // The current actor's shared messages (non-owners, owners) made ready for the connections'
  // appends; one pair for every actor, so their memory is kept. Each message lies in the
  // reliable bits of the connection that wrote it.
  FPreShiftedBits ScratchSharedCopies[2];
  TArray<UNetConnection*> ScratchConnections;
  TArray<AActor*> ScratchActors;
  TArray<FNetActorInfo*> ScratchActorInfos;
  // Entries of ActorInfo gone so far (the others move), and as the level's list was built.
  uint64 ActorInfoRemovals = 0;
  uint64 PassActorInfoRemovals = 0;
  TArray<FActorConnectionSlot> ScratchSlots;
  // During a pass: no value is switched by PreReplication and no actor lists sub-objects (as
  // the pass began, or the latest PreReplication left it).
  bool bPlainPass = false;
  uint64 NextChannelSerial = 1;
  // Changes whenever a channel opens or closes, or the open connections or their owners do.
  uint64 ChannelEpoch = 1;
  TArray<std::pair<UNetConnection*, const AActor*>> EpochConnections;
  // An actor was destroyed or deleted since the last look for channels to close.
  bool bActorsMayBeGone = true;
  TWeakObjectPtr<UWorld> DestroyHookWorld;
  FDelegateHandle DestroyHook;
  FDelegateHandle SpawnHook;
  // Changes as actors are spawned, destroyed or deleted and as pass state is made for one. A
  // world of one level reuses the live-actor list of the last pass (ScratchActors and
  // ScratchActorInfos) while this holds and the level's list kept its storage and size.
  uint64 ActorListSerial = 1;
  uint64 CachedListSerial = 0;
  const ULevel* CachedLevel = nullptr;
  const void* CachedEntries = nullptr;
  std::size_t CachedNumEntries = 0;

  UWorld* World() const;
  FNetworkGUID FindGUID(const UObject* Object) const;
  FNetworkGUID AssignGUID(UObject* Object);
  // An object is being deleted: what the pass keeps of it goes.
  void OnObjectDeleted(const FWeakObjectPtr& Key, bool bActor);

  void ReplicateActors(float DeltaSeconds);
  // Asks for the memory the pass will read for the actors after Actors[Index] (the level's
  // live actors, ScratchActorInfos beside them).
  void PrefetchPassState(const TArray<AActor*>& Actors, std::size_t Index) const;
  bool IsRelevant(AActor* Actor, UNetConnection* Connection, int32 Depth = 0) const;
  ENetRole RoleFor(AActor* Actor, UNetConnection* Connection) const;
  // SubObjects is the caller's scratch for the actor's sub-object list.
  void GatherObjects(AActor* Actor, UNetConnection* Connection, TArray<UObject*>& Out,
                     TArray<FReplicatedSubObjectInfo>& SubObjects) const;
  // Info is the actor's pass state when written from a replication pass.
  bool WriteActor(UNetConnection* Connection, AActor* Actor, bool bOpening, FNetActorInfo* Info = nullptr);
  // The pass's message for connections in step with the actor, as Channel's connection sees
  // it: the changed values its owner relation, role and the switches allow, appended to Msg
  // (which keeps nothing of it when it says nothing).
  void BuildSharedMessage(FSharedActorMessage& Shared, UNetConnection* Connection, FActorChannelState& Channel,
                          FNetActorInfo& Info, FBitWriter& Msg);
  // A channel sent shared messages leaves its copies as they were; before it is written on its
  // own they take the values it was sent, and a value changed since goes again.
  void CatchUpCopies(FActorChannelState& Channel, FActorConnectionSlot& Slot, const FNetActorInfo& Info);
  // Points the actor's slots at its channels on Connections after channels opened or closed,
  // keeping what they know of a channel that is still the same opening.
  void RefreshSlots(FNetActorInfo& Info, FNetworkGUID ActorGUID, const TArray<UNetConnection*>& Connections);
  bool WriteProperties(FBitWriter& Out, UObject* Object, FNetObjectChannelState& State, UNetConnection* Connection,
                       FNetObjectPassState* PassState, uint32 Pass, bool bOwner, ENetRole Role);
  void CloseActorChannel(UNetConnection* Connection, FNetworkGUID ActorGUID, QD::Net::ENetMessage Reason);
  void CallPreReplication(AActor* Actor, FNetActorInfo& Info);
  bool DetectActorChanges(AActor* Actor, FNetActorInfo& Info);
  // DetectActorChanges for an actor whose signature was plain at the last pass and is the same
  // now, without building it: the changed values are taken and bChanged set as there. False
  // (nothing touched): the pass goes the long way. Asked during a pass (it reads bPlainPass).
  bool QuickDetectActorChanges(AActor* Actor, FNetActorInfo& Info, bool& bChanged);
  // True when QuickDetectActorChanges would find nothing changed for a quiet actor with no
  // components (Info.bShareable is then set as it would); false: ask it.
  bool IsQuietActorUnchanged(AActor* Actor, FNetActorInfo& Info) const;
  // One object's values against its pass state's copies: changed ones are taken and marked.
  void DetectObjectChanges(FNetObjectPassState& State, UObject* Object, const FRepLayout& Layout, bool& bShareable,
                           bool& bChanged);
  bool EnsureActorOpen(UNetConnection* Connection, AActor* Actor);
};

// The client side: the actors, components and sub-objects the server opened here, and how its
// messages about them are applied (NetDriverReceive.cpp).
struct FNetClientReplication {
  explicit FNetClientReplication(FNetDriverInternals& InNet);
  FNetClientReplication(const FNetClientReplication&) = delete;
  FNetClientReplication& operator=(const FNetClientReplication&) = delete;

  FNetDriverInternals& Net;
  UNetDriver* Driver;
  TSet<FNetworkGUID> NetCreated;
  TMap<FNetworkGUID, TArray<FNetworkGUID>> ActorSubObjects;

  UWorld* World() const;
  UObject* FindObject(FNetworkGUID GUID) const;

  void ReceiveActor(FBitReader& Ar);
  void ReceiveDestroy(FBitReader& Ar, bool bDestroyed);
  // Applies one object's values; its OnRep_ handlers are queued into Out, to run once every
  // object of the update is applied.
  bool ReadProperties(FBitReader& Ar, UObject* Object, UNetConnection* Connection, TArray<FObjectNotifies>& Out);
  static void RunNotifies(FObjectNotifies& Pending);
  void DestroyNetObject(FNetworkGUID GUID);
};

// The login both ways: the server's challenge, its admission of new links and of logins, and
// the client's answer (NetDriverReceive.cpp).
struct FNetHandshake {
  explicit FNetHandshake(FNetDriverInternals& InNet);
  FNetHandshake(const FNetHandshake&) = delete;
  FNetHandshake& operator=(const FNetHandshake&) = delete;

  FNetDriverInternals& Net;
  UNetDriver* Driver;
  // Client: the server welcomed this client; the options its login carries.
  bool bWelcomed = false;
  FString JoinOptions;
  // Server: challenge numbers.
  std::mt19937_64 Random;
  // Server: links turned away since the last warning about them.
  int32 RefusedLinks = 0;
  double LastLinkRefusalWarning = -1.0;
  // An address that had none waiting and was turned away since the last warning.
  FString LastNewcomerTurnedAway;

  UWorld* World() const;

  // Takes the listener's new links, up to the caps of connections waiting to log in.
  void AcceptLinks();
  // Closes connections that did not log in in time.
  void CloseSilentConnections();
  void HandleHello(UNetConnection* Connection, FBitReader& Ar);
  void HandleLogin(UNetConnection* Connection, FBitReader& Ar);
  void HandleChallenge(UNetConnection* Connection, FBitReader& Ar);
  // Tells the client why its login failed and closes the connection.
  void RefuseLogin(UNetConnection* Connection, const FString& Reason);
};

// What the driver keeps besides its public state: object ids, the traffic of its connections
// both ways, and its three parts.
struct FNetDriverInternals {
  explicit FNetDriverInternals(UNetDriver* InDriver);
  ~FNetDriverInternals();
  FNetDriverInternals(const FNetDriverInternals&) = delete;
  FNetDriverInternals& operator=(const FNetDriverInternals&) = delete;

  UNetDriver* Driver;
  FNetGUIDCache GUIDs;
  FNetServerReplication Server;
  FNetClientReplication Client;
  FNetHandshake Handshake;
  // Drops what the driver keeps about an object as it is deleted.
  int32 DeletionListener = 0;
  // The step of the driver's latest frame: the longest a peer that answers with its next
  // traffic can hold a ping stamp, as this end paces its frames.
  double FrameSeconds = 0.0;

  UWorld* World() const { return Driver->GetWorld(); }

  FNetworkGUID FindGUID(const UObject* Object) const { return GUIDs.FindGUID(Object); }
  UObject* FindObject(FNetworkGUID GUID) const { return GUIDs.FindObject(GUID); }
  FNetworkGUID AssignGUID(UObject* Object) { return GUIDs.AssignGUID(Object); }
  void MapGUID(FNetworkGUID GUID, UObject* Object) { GUIDs.MapGUID(GUID, Object); }
  void UnmapGUID(FNetworkGUID GUID) { GUIDs.UnmapGUID(GUID); }
  void OnObjectDeleted(UObject* Object);
  // The driver's clock changed: every time kept moves by the difference.
  void ShiftStoredTimes(double Shift);

  // The connection and its player, for log lines.
  FString Describe(const UNetConnection* Connection) const;
  // Input from the peer was refused: a rate-limited warning naming the connection; past the
  // settings' threshold the connection is closed.
  void RefuseInput(UNetConnection* Connection, const FString& What);
  // Ends a connection for a fault of its peer, with the reason logged.
  void CloseForFault(UNetConnection* Connection, const FString& Reason);
  // Tells the peer why, sends what is queued and closes the connection.
  void SendDisconnect(UNetConnection* Connection, const FString& Reason);
  // Closes open connections that went quiet; queues keepalives on those that did.
  void CheckTimeouts();
  void QueueKeepAlives();

  void ProcessPacket(UNetConnection* Connection, const FNetPacket& Packet);
  // Round trips and loss (NetDriverPing.cpp). Before a flush sends the connection's traffic:
  // the server adds a stamp when one is due, a client the echo it owes.
  void QueueTiming(UNetConnection* Connection);
  void ReceivePingStamp(UNetConnection* Connection, FBitReader& Ar);
  void ReceivePingEcho(UNetConnection* Connection, FBitReader& Ar);
  void ReceiveSequence(UNetConnection* Connection, FBitReader& Ar);
  // The peer's counts of this end's unreliable packets: the outgoing loss since its last.
  void ApplyPeerCounts(UNetConnection* Connection, uint32 Expected, uint32 Received);
  // An unreliable call as its packet, led by its number.
  TArray<uint8> NumberUnreliable(UNetConnection* Connection, const FBitWriter& Call);
  void WriteRemoteCall(UNetConnection* Connection, UObject* Target, UFunction* Function, void* Parms);
  void ReceiveRemoteCall(UNetConnection* Connection, FBitReader& Ar);
  // Hands what is queued to the link, the reliable part split to the link's packet size;
  // a peer too far behind is disconnected.
  void SendPending(UNetConnection* Connection, bool bCheckBacklog = true);
  void SendReliable(UNetConnection* Connection, const uint8* Bytes, std::size_t NumBytes);
  // One packet off the link: parts of a split packet wait for the rest.
  void ReceivePacket(UNetConnection* Connection, FNetPacket& Packet);
};

inline UWorld* FNetServerReplication::World() const { return Driver->GetWorld(); }
inline FNetworkGUID FNetServerReplication::FindGUID(const UObject* Object) const { return Net.GUIDs.FindGUID(Object); }
inline FNetworkGUID FNetServerReplication::AssignGUID(UObject* Object) { return Net.GUIDs.AssignGUID(Object); }
inline UWorld* FNetClientReplication::World() const { return Driver->GetWorld(); }
inline UObject* FNetClientReplication::FindObject(FNetworkGUID GUID) const { return Net.GUIDs.FindObject(GUID); }
inline UWorld* FNetHandshake::World() const { return Driver->GetWorld(); }

// Resolves references for one connection: the server names only objects the peer has.
class FConnectionPackageMap final : public FNetPackageMap {
 public:
  FConnectionPackageMap(FNetDriverInternals& InInternals, UNetConnection* InConnection)
      : Internals(InInternals), Connection(InConnection) {}

  bool SerializeObject(FBitArchive& Ar, UClass* ExpectedClass, UObject*& Object) override;

 private:
  bool Write(FBitArchive& Ar, UObject* Object);
  // The object is an actor this connection will never be sent.
  bool NeverSentTo(const UObject* Object) const;

  FNetDriverInternals& Internals;
  UNetConnection* Connection;
};
