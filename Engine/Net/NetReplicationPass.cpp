// The server's replication pass: which actors go to which connection and when.
//
// Sections:
//   Tracker     PreReplication's switches, recorded for the pass
//   Flush       TickFlush, the pending and reliable sends, keep-alives
//   Relevance   relevance, the role a connection sees, the objects it is sent
//   Pass        PreReplication, the per-connection slots, channels, prefetch and ReplicateActors
//
// The change detector (NetChangeDetector.cpp) says what changed; the writer
// (NetActorMessageWriter.cpp) writes actor messages, once per connection or shared.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "Core/CompilerAttributes.h"
#include "Core/Prefetch.h"
#include "Net/FastArraySerializer.h"
#include "Net/NetChangeDetector.h"
#include "Net/NetConnection.h"
#include "Net/NetDriver.h"
#include "Net/NetDriverInternals.h"
#include "Net/NetPropertySerializer.h"
#include "Net/NetTransport.h"
#include "Net/NetworkHooks.h"
#include "Net/ReplicatedSubObjects.h"
#include "Object/Class.h"
#include "Object/UObjectGlobals.h"
#include "Object/Property.h"
#include "World/ActorComponent.h"
#include "World/Actor.h"
#include "World/Level.h"
#include "World/World.h"

using namespace QD::Net;

namespace {

// ---- Tracker -----------------------------------------------------------------------------

// Records PreReplication's switches for the driver.
class FChangedPropertyTracker final : public IRepChangedPropertyTracker {
 public:
  explicit FChangedPropertyTracker(FNetServerReplication& InInternals) : Internals(InInternals) {}
  void SetCustomIsActiveOverride(UObject* OwningObject, int32 RepIndex, bool bIsActive) override {
    if (!OwningObject || RepIndex < 0) return;
    const FRepLayout& Layout = FRepLayout::Get(OwningObject->GetClass());
    if (RepIndex >= Num(Layout.Cmds)) return;
    TArray<uint8>& Flags = Internals.ActiveOverrides[FWeakObjectPtr(OwningObject)];
    if (Flags.size() != Layout.Cmds.size()) Flags.assign(Layout.Cmds.size(), 1);
    Flags[static_cast<std::size_t>(RepIndex)] = bIsActive ? 1 : 0;
  }

 private:
  FNetServerReplication& Internals;
};

}  // namespace

// ---- Flush -------------------------------------------------------------------------------

void UNetDriver::TickFlush(float DeltaSeconds) {
  // The connections without copying the server's list.
  UNetConnection* const* First = bIsServer ? ClientConnections.data() : &ServerConnection;
  const std::size_t Count = bIsServer ? ClientConnections.size() : 1;
  uint64 BytesBefore = 0;
  for (std::size_t I = 0; I < Count; ++I) {
    if (First[I]) BytesBefore += First[I]->GetBytesSent();
  }
  if (bIsServer) Internals->Server.ReplicateActors(DeltaSeconds);
  Internals->QueueKeepAlives();
  First = bIsServer ? ClientConnections.data() : &ServerConnection;
  const std::size_t CountAfter = bIsServer ? ClientConnections.size() : 1;
  uint64 BytesAfter = 0;
  for (std::size_t I = 0; I < CountAfter; ++I) {
    UNetConnection* C = First[I];
    if (!C) continue;
    if (!C->IsClosed()) {
      Internals->QueueTiming(C);
      Internals->SendPending(C);
    }
    BytesAfter += C->GetBytesSent();
  }
  Stats.BytesSentLastFlush = BytesAfter - BytesBefore;
  Stats.TotalBytesSent += Stats.BytesSentLastFlush;
  if (bIsServer) std::erase_if(ClientConnections, [this](UNetConnection* C) {
    if (!C->IsClosed()) return false;
    // What the pass remembers of the connection's channels goes with it.
    ++Internals->Server.ChannelEpoch;
    C->MarkAsGarbage();
    return true;
  });
}

void FNetDriverInternals::SendPending(UNetConnection* Connection, bool bCheckBacklog) {
  FNetConnectionState& State = Connection->GetState();
  INetLink& Link = *Connection->Link;
  bool bSent = false;
  // Reliable traffic first: an unreliable call may name an actor this packet opens.
  if (State.Reliable.GetNumBits() > 0) {
    const std::size_t NumBytes = static_cast<std::size_t>(State.Reliable.GetNumBytes());
    if (bCheckBacklog && Link.GetQueuedBytes() + NumBytes > Driver->GetSettings().MaxQueuedBytes) {
      State.Reliable.Reset();
      CloseForFault(Connection, "The peer fell too far behind.");
      return;
    }
    // Packets are cut from the writer's bytes, which nothing adds to while they are sent.
    SendReliable(Connection, State.Reliable.GetData(), NumBytes);
    State.Reliable.Reset();
    bSent = true;
  }
  const std::size_t MaxSize = Link.GetMaxPacketSize();
  for (FBitWriter& Call : State.Unreliable) {
    // An unreliable call may be lost; one too large for the link is (its number is taken,
    // so the peer counts it lost).
    TArray<uint8> Bytes = NumberUnreliable(Connection, Call);
    if (MaxSize > 0 && Bytes.size() > MaxSize) continue;
    Link.Send(ENetLane::Unreliable, std::move(Bytes));
    bSent = true;
  }
  State.Unreliable.clear();
  if (bSent) State.LastSendTime = Driver->GetClockSeconds();
}

void FNetDriverInternals::SendReliable(UNetConnection* Connection, const uint8* Bytes, std::size_t NumBytes) {
  INetLink& Link = *Connection->Link;
  const std::size_t MaxSize = Link.GetMaxPacketSize();
  if (MaxSize < 2 || NumBytes <= MaxSize) {
    Link.Send(ENetLane::Reliable, TArray<uint8>(Bytes, Bytes + NumBytes));
    return;
  }
  // Parts of MaxSize bytes, each led by its kind; the reliable lane keeps them in order.
  const std::size_t PartSize = MaxSize - 1;
  for (std::size_t Offset = 0; Offset < NumBytes; Offset += PartSize) {
    const std::size_t End = std::min(NumBytes, Offset + PartSize);
    TArray<uint8> Part;
    Part.reserve(End - Offset + 1);
    Part.push_back(static_cast<uint8>(End == NumBytes ? ENetMessage::LastFragment : ENetMessage::Fragment));
    Part.insert(Part.end(), Bytes + Offset, Bytes + End);
    Link.Send(ENetLane::Reliable, std::move(Part));
  }
}

void FNetDriverInternals::QueueKeepAlives() {
  const double Now = Driver->GetClockSeconds();
  const double Interval = Driver->GetSettings().KeepAliveIntervalSeconds;
  auto Check = [&](UNetConnection* Connection) {
    if (!Connection || Connection->IsClosed()) return;
    FNetConnectionState& State = Connection->GetState();
    if (State.Reliable.GetNumBits() > 0 || !State.Unreliable.empty() || Now - State.LastSendTime < Interval) return;
    WriteMessageType(State.Reliable, ENetMessage::KeepAlive);
  };
  if (Driver->IsServer()) {
    for (UNetConnection* Connection : Driver->ClientConnections) {
      if (Connection->GetConnectionState() == ENetConnectionState::Open) Check(Connection);
    }
  } else {
    Check(Driver->ServerConnection);
  }
}

// ---- Relevance ---------------------------------------------------------------------------

bool FNetServerReplication::IsRelevant(AActor* Actor, UNetConnection* Connection, int32 Depth) const {
  if (Actor->bAlwaysRelevant) return true;
  AActor* Viewer = Connection->GetOwningActor();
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

ENetRole FNetServerReplication::RoleFor(AActor* Actor, UNetConnection* Connection) const {
  ENetRole Role = Actor->GetRemoteRole();
  if (Role == ROLE_None || Role == ROLE_Authority) Role = ROLE_SimulatedProxy;
  // Only the owning client drives an autonomous proxy; everyone else simulates it.
  if (Role == ROLE_AutonomousProxy && !Connection->OwnsActor(Actor)) Role = ROLE_SimulatedProxy;
  return Role;
}

void FNetServerReplication::GatherObjects(AActor* Actor, UNetConnection* Connection, TArray<UObject*>& Out,
                                        TArray<FReplicatedSubObjectInfo>& SubObjects) const {
  Out.push_back(Actor);
  Actor->ForEachComponent(false, [&](UActorComponent* Component) {
    if (Component->GetIsReplicated() && !Component->IsBeingDestroyed()) Out.push_back(Component);
  });
  const bool bOwner = Connection->OwnsActor(Actor);
  const ENetRole Role = RoleFor(Actor, Connection);
  SubObjects.clear();
  if (QD::Net::AnyReplicatedSubObjects()) QD::Net::GetReplicatedSubObjects(Actor, SubObjects);
  for (const FReplicatedSubObjectInfo& Info : SubObjects) {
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

// ---- Pass --------------------------------------------------------------------------------

void FNetServerReplication::CallPreReplication(AActor* Actor, FNetActorInfo& Info) {
  if (!Info.bHooksKnown) {
    Info.Hooks = dynamic_cast<INetReplicationHooks*>(Actor);
    Info.bHooksKnown = true;
  }
  if (Info.Hooks) {
    FChangedPropertyTracker Tracker(*this);
    Info.Hooks->PreReplication(Tracker);
  }
}

void FNetServerReplication::RefreshSlots(FNetActorInfo& Info, FNetworkGUID ActorGUID, const TArray<UNetConnection*>& Connections) {
  TArray<FActorConnectionSlot>& Old = ScratchSlots;
  Old.assign(Info.Slots.begin(), Info.Slots.end());
  Info.Slots.assign(Connections.size(), FActorConnectionSlot());
  for (std::size_t Index = 0; Index < Connections.size(); ++Index) {
    UNetConnection* Connection = Connections[Index];
    FActorConnectionSlot& Slot = Info.Slots[Index];
    FNetConnectionState& ConnState = Connection->GetState();
    auto It = ActorGUID ? ConnState.ActorChannels.find(ActorGUID) : ConnState.ActorChannels.end();
    if (It == ConnState.ActorChannels.end()) continue;
    FActorChannelState& Channel = It.value();
    Slot.Channel = &Channel;
    Slot.ChannelSerial = Channel.Serial;
    Slot.Load(Channel);
    // The same opening of the channel (serials are unique, so this is the same connection too);
    // connections keep their order, so the same place is the usual match. A channel opened
    // since (outside a pass) starts from nothing.
    const FActorConnectionSlot* Previous = nullptr;
    if (Index < Old.size() && Old[Index].Channel && Old[Index].ChannelSerial == Channel.Serial) {
      Previous = &Old[Index];
    } else {
      for (const FActorConnectionSlot& Candidate : Old) {
        if (Candidate.Channel && Candidate.ChannelSerial == Channel.Serial) Previous = &Candidate;
      }
    }
    if (Previous) {
      Slot.LastPass = Previous->LastPass;
      Slot.SharedPass = Previous->SharedPass;
      Slot.SeenDormancyFlushes = Previous->SeenDormancyFlushes;
    }
  }
}

void FNetServerReplication::CloseActorChannel(UNetConnection* Connection, FNetworkGUID ActorGUID, ENetMessage Reason) {
  FNetConnectionState& ConnState = Connection->GetState();
  auto It = ConnState.ActorChannels.find(ActorGUID);
  if (It == ConnState.ActorChannels.end()) return;
  ++ChannelEpoch;
  for (const FNetObjectChannelState& Object : It->second.Objects) ConnState.KnownGUIDs.erase(Object.GUID);
  ConnState.KnownGUIDs.erase(ActorGUID);
  ConnState.ActorChannels.erase(It);
  WriteMessageType(ConnState.Reliable, Reason);
  uint32 GUID = ActorGUID;
  ConnState.Reliable.SerializeIntPacked(GUID);
}

bool FNetServerReplication::EnsureActorOpen(UNetConnection* Connection, AActor* Actor) {
  const FNetworkGUID GUID = FindGUID(Actor);
  if (GUID && Connection->GetState().ActorChannels.contains(GUID)) return true;
  return WriteActor(Connection, Actor, true);
}

FNetActorInfo& FNetServerReplication::FindActorInfo(AActor* Actor) {
  const int32 Index = Actor->GetInternalIndex();
  if (Index >= 0 && static_cast<std::size_t>(Index) < ActorInfoByIndex.size()) {
    FNetActorInfo* Known = ActorInfoByIndex[static_cast<std::size_t>(Index)];
    if (Known && Known->IndexedFor == Actor) return *Known;
  }
  FNetActorInfo& Info = ActorInfo[FWeakObjectPtr(Actor)];
  ++ActorListSerial;  // a reused list would not hold this entry
  if (Index >= 0) {
    if (static_cast<std::size_t>(Index) >= ActorInfoByIndex.size()) ActorInfoByIndex.resize(static_cast<std::size_t>(Index) + 1, nullptr);
    ActorInfoByIndex[static_cast<std::size_t>(Index)] = &Info;
    Info.IndexedFor = Actor;
  }
  return Info;
}

void FNetServerReplication::PrefetchPassState(const TArray<AActor*>& Actors, std::size_t Index) const {
  // A pass over thousands of actors mostly waits on memory, one link of the chain from an actor
  // to its copies at a time: each link is asked for some actors ahead, read from the link
  // before it, which was asked for further ahead still.
  // Entries found as the list was built may have moved since one went.
  if (ActorInfoRemovals != PassActorInfoRemovals) return;
  const std::size_t NumActors = Actors.size();
  const FNetActorInfo* const* Infos = ScratchActorInfos.data();
  // Only the lines a pass over an unchanged actor reads, and the others where the actor changed
  // last time: asking for more than is read fills the memory queue and slows every pass.
  constexpr std::size_t InfoAhead = 24, StateAhead = 16, CopyAhead = 8, ActorAhead = 4;
  if (Index + InfoAhead < NumActors) {
    if (const FNetActorInfo* Info = Infos[Index + InfoAhead]) QD::PrefetchFixed<2 * 64>(Info);
  }
  if (Index + StateAhead < NumActors) {
    const FNetActorInfo* Info = Infos[Index + StateAhead];
    if (Info && Info->IndexedFor == Actors[Index + StateAhead]) {
      // The first lines hold the inline copies too.
      for (const FNetObjectPassState& State : Info->Objects) QD::PrefetchFixed<32 + FNetPassFlatCopies::InlineBytes>(&State);
    }
  }
  // The shadow copies, a hop further down the chain, are asked for well ahead: a pass over
  // unchanged actors mostly waits on them.
  if (Index + CopyAhead < NumActors) {
    const FNetActorInfo* Info = Infos[Index + CopyAhead];
    if (Info && Info->IndexedFor == Actors[Index + CopyAhead]) {
      for (const FNetObjectPassState& State : Info->Objects) {
        if (State.Layout && !State.Flat.IsInline()) QD::PrefetchSpan(State.Flat.Data, static_cast<std::size_t>(State.Layout->ShadowSize));
      }
    }
  }
  if (Index + ActorAhead >= NumActors) return;
  const AActor* Actor = Actors[Index + ActorAhead];
  // The actor's flags, network settings, owner and role, which every pass reads first.
  QD::PrefetchLine(Actor);
  QD::PrefetchFixed<96>(&Actor->bAlwaysRelevant);
  const FNetActorInfo* Info = Infos[Index + ActorAhead];
  if (!Info || Info->IndexedFor != Actor) return;
  bool bChangedLastTime = Info->InStepEpoch != ChannelEpoch;
  for (const FNetObjectPassState& State : Info->Objects) {
    if (!State.Live || !State.Layout) continue;
    bChangedLastTime |= State.bAnyChanged;
    if (State.bAnyChanged) QD::PrefetchSpan(State.Changed.data(), State.Changed.size());
    for (const FRepFlatSpan& Span : State.Layout->FlatSpans) {
      QD::PrefetchSpan(reinterpret_cast<const uint8*>(State.Live) + Span.ObjectOffset, static_cast<std::size_t>(Span.Size));
    }
  }
  if (bChangedLastTime) QD::PrefetchSpan(Info->Slots.data(), Info->Slots.size() * sizeof(FActorConnectionSlot));
}

void FNetServerReplication::ReplicateActors(float DeltaSeconds) {
  UWorld* W = World();
  if (!W) return;
  Driver->Stats.ActorsConsideredLastFlush = 0;
  Driver->Stats.ActorsWrittenLastFlush = 0;
  TArray<UNetConnection*>& Connections = ScratchConnections;
  Connections.clear();
  for (UNetConnection* C : Driver->ClientConnections) {
    if (C->GetConnectionState() == ENetConnectionState::Open) Connections.push_back(C);
  }

  // A new connection, a closed one or a new owner of one puts every actor's pass out of step.
  bool bSameConnections = EpochConnections.size() == Connections.size();
  for (std::size_t I = 0; bSameConnections && I < Connections.size(); ++I) {
    bSameConnections = EpochConnections[I].first == Connections[I] && EpochConnections[I].second == Connections[I]->GetOwningActor();
  }
  if (!bSameConnections) {
    ++ChannelEpoch;
    EpochConnections.clear();
    for (UNetConnection* C : Connections) EpochConnections.emplace_back(C, C->GetOwningActor());
  }

  // Destroyed actors are heard of as they go; deletion catches those that went otherwise.
  if (DestroyHookWorld.Get(true) != W) {
    if (UWorld* Old = DestroyHookWorld.Get(true)) {
      Old->RemoveOnActorDestroyedHandler(DestroyHook);
      Old->RemoveOnActorSpawnedHandler(SpawnHook);
    }
    DestroyHook = W->AddOnActorDestroyedHandler(FOnActorDestroyed::FDelegate::CreateLambda([this](AActor*) {
      bActorsMayBeGone = true;
      ++ActorListSerial;
    }));
    SpawnHook = W->AddOnActorSpawnedHandler(FOnActorSpawned::FDelegate::CreateLambda([this](AActor*) { ++ActorListSerial; }));
    DestroyHookWorld = W;
    bActorsMayBeGone = true;
    ++ActorListSerial;
  }
  // Actors destroyed since the last send.
  if (bActorsMayBeGone) {
    bActorsMayBeGone = false;
    for (UNetConnection* Connection : Connections) {
      TArray<FNetworkGUID> Gone;
      for (const auto& [GUID, Channel] : Connection->GetState().ActorChannels) {
        AActor* Actor = Cast<AActor>(Channel.Actor.Get());
        if (!Actor || Actor->IsActorBeingDestroyed()) Gone.push_back(GUID);
      }
      for (FNetworkGUID GUID : Gone) CloseActorChannel(Connection, GUID, ENetMessage::DestroyActor);
    }
  }

  const double Now = W->GetTimeSeconds();
  const bool bShareMessages = Driver->Settings.bFastPaths;
  bPlainPass = ActiveOverrides.empty() && !QD::Net::AnyReplicatedSubObjects();
  const bool bOneLevel = W->GetLevels().size() == 1;
  for (ULevel* Level : W->GetLevels()) {
    if (!Level) continue;
    // The last pass's list still holds: nothing came or went, and no pass state was made since.
    const bool bReuseList = bOneLevel && CachedLevel == Level && CachedEntries == Level->Actors.data() &&
                            CachedNumEntries == Level->Actors.size() && CachedListSerial == ActorListSerial &&
                            PassActorInfoRemovals == ActorInfoRemovals;
    CachedLevel = bOneLevel ? Level : nullptr;
    CachedEntries = Level->Actors.data();
    CachedNumEntries = Level->Actors.size();
    CachedListSerial = ActorListSerial;
    // The level's live actors (as GetLiveActors), into a reused list.
    // Beside each, the pass state the index by object number holds for its number (checked
    // before use), for PrefetchPassState.
    TArray<AActor*>& LiveActors = ScratchActors;
    if (!bReuseList) {
      // Sized for every entry and cut to the live ones after, so no entry asks for room.
      LiveActors.resize(Level->Actors.size());
      ScratchActorInfos.resize(Level->Actors.size());
      PassActorInfoRemovals = ActorInfoRemovals;
      std::size_t NumLive = 0;
      FNetActorInfo* const* const InfosByIndex = ActorInfoByIndex.data();
      const std::size_t NumInfosByIndex = ActorInfoByIndex.size();
      for (const TObjectPtr<AActor>& Entry : Level->Actors) {
        AActor* Raw = Entry.Get();
        // Actors being destroyed are passed over below, where their lines have been asked for.
        if (!IsValid(Raw)) continue;
        LiveActors[NumLive] = Raw;
        const std::size_t ObjectIndex = static_cast<std::size_t>(static_cast<uint32>(Raw->GetInternalIndex()));
        ScratchActorInfos[NumLive] = ObjectIndex < NumInfosByIndex ? InfosByIndex[ObjectIndex] : nullptr;
        ++NumLive;
      }
      LiveActors.resize(NumLive);
      ScratchActorInfos.resize(NumLive);
    }
    for (std::size_t ActorIndex = 0; ActorIndex < LiveActors.size(); ++ActorIndex) {
      PrefetchPassState(LiveActors, ActorIndex);
      AActor* Actor = LiveActors[ActorIndex];
      // A reused list may hold an actor marked as garbage since (it is not deleted before the
      // deletion listener hears of it).
      if (!IsValid(Actor) || !Actor->GetIsReplicated() || Actor->IsActorBeingDestroyed() || !Actor->HasAuthority()) continue;
      // The entry found as the list was built is the actor's while no entry has gone since.
      FNetActorInfo* Known = ScratchActorInfos[ActorIndex];
      FNetActorInfo& Info =
          Known && ActorInfoRemovals == PassActorInfoRemovals && Known->IndexedFor == Actor ? *Known : FindActorInfo(Actor);
      if (Now < Info.NextUpdateTime && !Info.bForceUpdate) continue;
      ++Driver->Stats.ActorsConsideredLastFlush;
      const float Frequency = Actor->NetUpdateFrequency > 0.001f ? Actor->NetUpdateFrequency : 0.001f;
      Info.NextUpdateTime = Now + 1.0 / Frequency;
      Info.bForceUpdate = false;

      if (Info.Hooks || !Info.bHooksKnown) {
        CallPreReplication(Actor, Info);
        // PreReplication may switch values or list sub-objects.
        bPlainPass = ActiveOverrides.empty() && !QD::Net::AnyReplicatedSubObjects();
      }
      bool bActorChanged = false;
      // The look for quiet actors only when the last one found this one quiet.
      const bool bQuiet = Info.Objects.size() == 1 && Info.Objects[0].bQuietFlat && IsQuietActorUnchanged(Actor, Info);
      if (!bQuiet && !QuickDetectActorChanges(Actor, Info, bActorChanged)) {
        bActorChanged = DetectActorChanges(Actor, Info);
      }
      if (!bActorChanged && Info.InStepEpoch == ChannelEpoch && Info.InStepDormancyFlushes == Info.DormancyFlushes) {
        // Every connection has all there is; only one that stops being relevant needs a pass.
        bool bAllRelevant = true;
        for (std::size_t C = 0; !Actor->bAlwaysRelevant && C < Connections.size(); ++C) {
          UNetConnection* Connection = Connections[C];
          if (!IsRelevant(Actor, Connection)) {
            bAllRelevant = false;
            break;
          }
        }
        if (bAllRelevant) continue;
      }
      ++Info.Pass;
      const ENetDormancy Dormancy = Actor->NetDormancy;
      const bool bDormant = Dormancy == DORM_DormantAll || Dormancy == DORM_Initial;
      // A placed or stable-named actor exists on every client already; asleep from the start
      // it is not sent until it wakes or is flushed.
      const bool bStartupDormant =
          Dormancy == DORM_Initial && (Actor->IsNetStartupActor() || Actor->IsNameStableForNetworking());
      bool bWroteAny = false;
      bool bAllInStep = true;
      // Assigned by the first connection that opens the actor; an object keeps its id.
      if (!Info.ActorGUID) Info.ActorGUID = FindGUID(Actor);
      FNetworkGUID GUID = Info.ActorGUID;
      const AActor* TopActor = TopOwner(Actor);
      const ENetRole RemoteRole = Actor->GetRemoteRole();
      if (Info.ChannelsEpoch != ChannelEpoch || Info.Slots.size() != Connections.size()) {
        RefreshSlots(Info, GUID, Connections);
      }
      // The role a connection is sent as, by whether it owns the actor (as RoleFor tells it).
      const ENetRole SentRoleBase = RemoteRole == ROLE_None || RemoteRole == ROLE_Authority ? ROLE_SimulatedProxy : RemoteRole;
      const ENetRole RolesByOwner[2] = {SentRoleBase == ROLE_AutonomousProxy ? ROLE_SimulatedProxy : SentRoleBase, SentRoleBase};
      // This pass's shared message for non-owners and owners, once looked up.
      FSharedActorMessage* SharedFor[2] = {nullptr, nullptr};
      ScratchSharedCopies[0].Reset();
      ScratchSharedCopies[1].Reset();
      for (std::size_t ConnectionIndex = 0; ConnectionIndex < Connections.size(); ++ConnectionIndex) {
        UNetConnection* Connection = Connections[ConnectionIndex];
        FActorConnectionSlot& Slot = Info.Slots[ConnectionIndex];
        const bool bOpen = Slot.Channel != nullptr;
        if (!Actor->bAlwaysRelevant && !IsRelevant(Actor, Connection)) {
          if (bOpen) CloseActorChannel(Connection, GUID, ENetMessage::CloseActor);
          Slot = FActorConnectionSlot();
          bAllInStep = false;
          continue;
        }
        if (!bOpen) {
          if (bStartupDormant && Info.DormancyFlushes == 0) {
            bAllInStep = false;
            continue;
          }
          bWroteAny |= WriteActor(Connection, Actor, true, &Info);
          GUID = FindGUID(Actor);
          Info.ActorGUID = GUID;
          FActorChannelState& Opened = Connection->GetState().ActorChannels[GUID];
          Slot = FActorConnectionSlot();
          Slot.Channel = &Opened;
          Slot.ChannelSerial = Opened.Serial;
          Slot.Load(Opened);
          Slot.SeenDormancyFlushes = Info.DormancyFlushes;
          Slot.LastPass = Info.Pass;
          bAllInStep &= !Slot.bPendingResend;
          continue;
        }
        if (bDormant && Slot.SeenDormancyFlushes == Info.DormancyFlushes) {
          bAllInStep = false;
          continue;
        }
        Slot.SeenDormancyFlushes = Info.DormancyFlushes;
        // Up to date at the previous pass and nothing changed since: nothing to compare.
        const bool bInStep = !Slot.bPendingResend && Slot.LastPass + 1 == Info.Pass;
        Slot.LastPass = Info.Pass;
        if (bInStep && !bActorChanged) continue;
        // In step and sent as before: what this connection is due is what every other such
        // connection with the same owner relation and role is due. The owner relation and role
        // as OwnsActor and RoleFor tell them, from the owners noted as the pass began.
        const AActor* ConnectionOwner = EpochConnections[ConnectionIndex].second;
        const bool bOwner = ConnectionOwner && TopActor == ConnectionOwner;
        const ENetRole Role = RolesByOwner[bOwner];
        if (!bInStep || !Info.bShareable || !bShareMessages || Slot.bSentAsOwner != bOwner || Slot.SentRole != Role) {
          FActorChannelState& Channel = *Slot.Channel;
          CatchUpCopies(Channel, Slot, Info);
          bWroteAny |= WriteActor(Connection, Actor, false, &Info);
          Slot.Load(Channel);
          bAllInStep &= !Slot.bPendingResend;
          continue;
        }
        FSharedActorMessage* Shared = SharedFor[bOwner];
        if (!Shared) {
          for (FSharedActorMessage& Entry : Info.SharedMessages) {
            if (Entry.bOwner == bOwner && Entry.Role == Role) Shared = &Entry;
          }
          if (!Shared) {
            Shared = &Info.SharedMessages.emplace_back();
            Shared->bOwner = bOwner;
            Shared->Role = Role;
            // The list may have moved.
            SharedFor[!bOwner] = nullptr;
          }
          SharedFor[bOwner] = Shared;
        }
        FBitWriter& Reliable = Connection->GetState().Reliable;
        // The next actors' messages go here too.
        Reliable.PrefetchAhead(4 * 64);
        if (Shared->Pass != Info.Pass) {
          // The first connection due the message writes it in place; the others copy it from there.
          const int64 First = Reliable.GetNumBits();
          BuildSharedMessage(*Shared, Connection, *Slot.Channel, Info, Reliable);
          ScratchSharedCopies[bOwner].SetSource(Reliable, First);
        } else if (Shared->bWrote) {
          ScratchSharedCopies[bOwner].Append(Reliable);
        }
        Slot.SharedPass = Info.Pass;
        bWroteAny |= Shared->bWrote;
      }
      Info.ChannelsEpoch = ChannelEpoch;
      Info.InStepEpoch = bAllInStep ? ChannelEpoch : 0;
      Info.InStepDormancyFlushes = Info.DormancyFlushes;
      if (bWroteAny) ++Driver->Stats.ActorsWrittenLastFlush;
    }
  }
}
