#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "Core/CompilerAttributes.h"
#include "Core/Prefetch.h"
#include "Net/FastArraySerializer.h"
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
// Every element of a plain-byte value, as FNetPropertySerializer::WriteProperty writes it.
void WriteFlatValues(FBitWriter& Out, const FRepLayoutCmd& Cmd, const UObject* Object) {
  const FProperty* Property = Cmd.Property;
  const uint8* Value = static_cast<const uint8*>(Property->ContainerPtrToValuePtr<void>(Object));
  const FNetFlatEncoding Encoding = Cmd.Flat;
  for (int32 E = 0, Count = Property->ArrayDim; E < Count; ++E) {
    FNetPropertySerializer::WriteFlat(Out, Encoding, Value + static_cast<std::ptrdiff_t>(E) * Encoding.Size);
  }
}

// A single plain value that fits goes with its header as one word of Bits bits; false when the
// command is written otherwise. Inlined where it is called: per value, the call costs a fifth
// of the work.
QD_FORCEINLINE bool GetFlatCommandWord(const FRepLayoutCmd& Cmd, const UObject* Object, uint64& Word,
                                                    int32& Bits) {
  if (!Cmd.bSingleFlat) return false;
  const uint8* Value = reinterpret_cast<const uint8*>(Object) + Cmd.ObjectOffset;
  uint64 ValueWord = 0;
  const int32 ValueBits = FNetPropertySerializer::GetFlatWord(Cmd.Flat, Value, ValueWord);
  if (ValueBits < 0 || Cmd.HeaderBits + ValueBits > FBitWriter::MaxSmallBits) return false;
  Word = Cmd.HeaderWord | (ValueWord << Cmd.HeaderBits);
  Bits = Cmd.HeaderBits + ValueBits;
  return true;
}

// A plain-byte command as WriteProperties writes it: its header, then every element.
QD_FORCEINLINE void WriteFlatCommand(FBitWriter& Out, const FRepLayoutCmd& Cmd, const UObject* Object,
                                                  int32 Index) {
  uint64 Word = 0;
  int32 Bits = 0;
  if (GetFlatCommandWord(Cmd, Object, Word, Bits)) {
    Out.WriteSmall(Word, Bits);
    return;
  }
  Out.WritePacked(static_cast<uint32>(Index + 1));
  WriteFlatValues(Out, Cmd, Object);
}

// WritePacked's bits through a run.
QD_FORCEINLINE void PutPacked(FBitRun& Run, FBitWriter& Out, uint64 Value) {
  uint64 Word = 0;
  const int32 Bits = FBitWriter::PackSmall(Value, Word);
  if (Bits >= 0) {
    Run.Put(Word, Bits);
    return;
  }
  Run.End();
  Out.WritePacked(Value);
  Run.Begin();
}

// The actor message, written by this one writer both for one connection (WriteActor) and once
// for every connection in step (BuildSharedMessage):
//   the type Actor (8 bits), the actor's id (packed), opening (bit) [class path, name, stable
//   name (bit), owned by the connection's player (bit), location and rotation], role changed
//   (bit) [role]; per object sent: 1, its id (packed), new (bit) [class path, name, the
//   outer's id (packed)], its block's length in bits (packed) and the block (its properties,
//   ended by a packed 0); then 0, the number of objects removed (packed), and per removed
//   object its id (packed) and whether it was destroyed (bit).
// Small values are collected in a register; the archive is written itself only where a value
// needs it (strings, names, doubles, blocks).
class FActorMessageWriter {
 public:
  struct FActorOpening {
    FString ClassPath;
    FName Name;
    bool bStableName = false;
    bool bOwnedByPlayer = false;
    FVector Location;
    FRotator Rotation;
  };
  struct FObjectOpening {
    FString ClassPath;
    FName Name;
    FNetworkGUID OuterGUID = 0;
  };

  explicit FActorMessageWriter(FBitWriter& InMsg) : Msg(InMsg), Run(InMsg) { Run.Begin(); }
  FActorMessageWriter(const FActorMessageWriter&) = delete;
  FActorMessageWriter& operator=(const FActorMessageWriter&) = delete;

  // Opening: none for an actor open already. NewRole: none when the role is as last sent.
  QD_ALWAYS_INLINE void BeginActor(FNetworkGUID ActorGUID, const FActorOpening* Opening, const ENetRole* NewRole) {
    Run.Put(static_cast<uint8>(ENetMessage::Actor), 8);
    PutPacked(Run, Msg, ActorGUID);
    if (!Opening && !NewRole) {
      Run.Put(0, 2);
      return;
    }
    Run.Put(Opening ? 1 : 0, 1);
    if (Opening) {
      WithArchive([&](FBitWriter& Ar) {
        FString ClassPath = Opening->ClassPath;
        FName Name = Opening->Name;
        FVector Location = Opening->Location;
        FRotator Rotation = Opening->Rotation;
        Ar << ClassPath << Name;
        Ar.WriteBit(Opening->bStableName);
        Ar.WriteBit(Opening->bOwnedByPlayer);
        Ar << Location.X << Location.Y << Location.Z << Rotation.Pitch << Rotation.Yaw << Rotation.Roll;
      });
    }
    Run.Put(NewRole ? 1 : 0, 1);
    if (NewRole) {
      WithArchive([&](FBitWriter& Ar) {
        uint32 RoleValue = static_cast<uint32>(*NewRole);
        Ar.SerializeInt(RoleValue, ROLE_MAX);
      });
    }
  }
  // An object with its block of properties. bNew: the peer has not had it; Opening (a new
  // object other than the actor itself) names what to create.
  void Object(FNetworkGUID GUID, bool bNew, const FObjectOpening* Opening, const FBitWriter& Block) {
    ObjectHeader(GUID, bNew, Opening);
    PutPacked(Run, Msg, static_cast<uint64>(Block.GetNumBits()));
    Run.End();
    Msg.AppendBits(Block);
    Run.Begin();
  }
  // An object the peer has whose block is Count plain words (each a property's header and
  // value, Bits[I] bits), of TotalBits bits together, then the properties' end.
  QD_ALWAYS_INLINE void ObjectOfWords(FNetworkGUID GUID, const uint64* Words, const int32* Bits, int32 Count,
                                          uint64 TotalBits) {
    ObjectHeader(GUID, false, nullptr);
    PutPacked(Run, Msg, TotalBits + 8);
    for (int32 I = 0; I < Count; ++I) Run.Put(Words[I], Bits[I]);
    Run.Put(0, 8);
  }
  // The end of the objects, then the objects removed (id, destroyed).
  QD_ALWAYS_INLINE void End(const TArray<std::pair<FNetworkGUID, bool>>* Removed) {
    if (!Removed || Removed->empty()) {
      // No more objects, none removed.
      Run.Put(0, 1 + 8);
      Run.End();
      return;
    }
    Run.Put(0, 1);
    PutPacked(Run, Msg, Removed->size());
    for (const auto& [GUID, bDestroyed] : *Removed) {
      PutPacked(Run, Msg, GUID);
      Run.Put(bDestroyed ? 1 : 0, 1);
    }
    Run.End();
  }

 private:
  QD_ALWAYS_INLINE void ObjectHeader(FNetworkGUID GUID, bool bNew, const FObjectOpening* Opening) {
    Run.Put(1, 1);
    PutPacked(Run, Msg, GUID);
    Run.Put(bNew ? 1 : 0, 1);
    if (!Opening) return;
    WithArchive([&](FBitWriter& Ar) {
      FString ClassPath = Opening->ClassPath;
      FName Name = Opening->Name;
      uint32 OuterGUID = Opening->OuterGUID;
      Ar << ClassPath << Name;
      Ar.SerializeIntPacked(OuterGUID);
    });
  }
  template <class FWrite>
  void WithArchive(FWrite&& Write) {
    Run.End();
    Write(Msg);
    Run.Begin();
  }

  FBitWriter& Msg;
  FBitRun Run;
};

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
// ---- Send --------------------------------------------------------------------------------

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

void FNetServerReplication::DetectObjectChanges(FNetObjectPassState& State, UObject* Object, const FRepLayout& Layout,
                                              bool& bShareable, bool& bChanged) {
  // Cleared only after a pass that set some: an unchanged object leaves it untouched.
  if (State.Changed.size() != Layout.Cmds.size()) {
    State.Changed.assign(Layout.Cmds.size(), 0);
  } else if (State.bAnyChanged) {
    // The usual few marks as two overlapping words, without a call.
    uint8* Marks = State.Changed.data();
    const std::size_t NumMarks = State.Changed.size();
    if (NumMarks >= 8 && NumMarks <= 16) {
      const uint64 Zero = 0;
      std::memcpy(Marks, &Zero, 8);
      std::memcpy(Marks + NumMarks - 8, &Zero, 8);
    } else {
      std::memset(Marks, 0, NumMarks);
    }
  }
  State.bAnyChanged = false;
  State.bQuietFlat = false;
  bShareable &= !Layout.bAnyDelta;
  if (!Layout.bAnyDelta) {
    // The plain values are compared and taken a chunk of words at a time, which tells the
    // bytes that changed (or, for a layout too wide for that, whether any did, and then they
    // are looked at one by one). The others always are looked at one by one.
    bool bFlatSame;
    if (Layout.bFlatBytesFit) {
      // The changed bytes found and taken at once; a command changed where any of its did.
      uint64 Bytes[2];
      RepTakeFlatChanges(Layout, Object, State.Flat.Data, Bytes, Driver->Settings.bFastPaths);
      bFlatSame = (Bytes[0] | Bytes[1]) == 0;
      if (!bFlatSame) {
        for (const FRepFlatCmd& Flat : Layout.FlatCmds) {
          if (((Bytes[0] & Flat.ShadowBytes[0]) | (Bytes[1] & Flat.ShadowBytes[1])) == 0) continue;
          State.Changed[static_cast<std::size_t>(Flat.Index)] = 1;
          bShareable &= Flat.bSharedBits;
        }
        State.bAnyChanged = true;
        bChanged = true;
      }
    } else if (!(bFlatSame = RepFlatRunsMatch(Layout, Object, State.Flat.Data, Driver->Settings.bFastPaths))) {
      for (const FRepFlatCmd& Flat : Layout.FlatCmds) {
        // Plain bytes, compared and copied without the property.
        const uint8* Value = reinterpret_cast<const uint8*>(Object) + Flat.ObjectOffset;
        uint8* Copy = State.Flat.Data + Flat.ShadowOffset;
        if (RepBytesEqual(Value, Copy, static_cast<std::size_t>(Flat.Bytes))) continue;
        RepCopyBytes(Copy, Value, static_cast<std::size_t>(Flat.Bytes));
        State.Changed[static_cast<std::size_t>(Flat.Index)] = 1;
        State.bAnyChanged = true;
        bShareable &= Flat.bSharedBits;
        bChanged = true;
      }
    }
    for (int32 Index : Layout.OtherCmds) {
      const FRepLayoutCmd& Cmd = Layout.Cmds[static_cast<std::size_t>(Index)];
      void* ShadowValue = State.Shadow->GetValue(Index);
      if (RepValueMatches(Cmd, Object, ShadowValue)) continue;
      CopyRepValue(Cmd, Object, ShadowValue);
      State.Changed[static_cast<std::size_t>(Index)] = 1;
      State.bAnyChanged = true;
      bShareable &= Cmd.bSharedBits;
      bChanged = true;
    }
    State.bQuietFlat = bFlatSame && !State.bAnyChanged && Layout.OtherCmds.empty();
    return;
  }
  for (int32 Index = 0, Count = Num(Layout.Cmds); Index < Count; ++Index) {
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
    if (Cmd.bFlat) {
      // Plain bytes, compared and copied without the property.
      const uint8* Value = reinterpret_cast<const uint8*>(Object) + Cmd.ObjectOffset;
      uint8* Copy = State.Flat.Data + Cmd.ShadowOffset;
      if (RepBytesEqual(Value, Copy, static_cast<std::size_t>(Cmd.FlatBytes))) continue;
      RepCopyBytes(Copy, Value, static_cast<std::size_t>(Cmd.FlatBytes));
      State.Changed[static_cast<std::size_t>(Index)] = 1;
      State.bAnyChanged = true;
      bShareable &= Cmd.bSharedBits;
      bChanged = true;
      continue;
    }
    void* ShadowValue = State.Shadow->GetValue(Index);
    if (!RepValueMatches(Cmd, Object, ShadowValue)) {
      CopyRepValue(Cmd, Object, ShadowValue);
      State.Changed[static_cast<std::size_t>(Index)] = 1;
      State.bAnyChanged = true;
      bShareable &= Cmd.bSharedBits;
      bChanged = true;
    }
  }
}

bool FNetServerReplication::DetectActorChanges(AActor* Actor, FNetActorInfo& Info) {
  // Every object that may travel with the actor, before any connection's conditions.
  TArray<UObject*>& Candidates = ScratchCandidates;
  TArray<uintptr_t>& Signature = ScratchSignature;
  Candidates.clear();
  Signature.clear();
  Signature.push_back(reinterpret_cast<uintptr_t>(TopOwner(Actor)));
  Signature.push_back(static_cast<uintptr_t>(Actor->GetRemoteRole()));
  Candidates.push_back(Actor);
  Actor->ForEachComponent(false, [&](UActorComponent* Component) {
    if (Component->GetIsReplicated() && !Component->IsBeingDestroyed()) Candidates.push_back(Component);
  });
  TArray<FReplicatedSubObjectInfo>& SubObjects = ScratchSubObjects;
  SubObjects.clear();
  if (QD::Net::AnyReplicatedSubObjects()) QD::Net::GetReplicatedSubObjects(Actor, SubObjects);
  for (const FReplicatedSubObjectInfo& Entry : SubObjects) {
    UObject* SubObject = Entry.SubObject.Get();
    UActorComponent* Component = Entry.Component.Get();
    const bool bTravels = SubObject && SubObject->IsSupportedForNetworking() && (!Component || Component->GetIsReplicated());
    Signature.push_back(reinterpret_cast<uintptr_t>(SubObject));
    Signature.push_back(static_cast<uintptr_t>(Entry.Condition) << 1 | (bTravels ? 1 : 0));
    if (bTravels && !Contains(Candidates, static_cast<UObject*>(SubObject))) Candidates.push_back(SubObject);
  }
  TArray<const TArray<uint8>*>& Overrides = ScratchOverrides;
  Overrides.clear();
  for (UObject* Object : Candidates) {
    Signature.push_back(reinterpret_cast<uintptr_t>(Object));
    const TArray<uint8>* Found = nullptr;
    if (!ActiveOverrides.empty()) {
      auto It = ActiveOverrides.find(FWeakObjectPtr(Object));
      if (It != ActiveOverrides.end()) {
        Found = &It->second;
        for (uint8 bActive : It->second) Signature.push_back(bActive);
      }
    }
    Overrides.push_back(Found);
  }
  bool bChanged;
  const std::size_t SignatureSize = Signature.size();
  if (SignatureSize <= FNetActorInfo::InlineSignatureSize) {
    bChanged = Signature.size() != Info.SignatureSize ||
               std::memcmp(Signature.data(), Info.InlineSignature, Signature.size() * sizeof(uintptr_t)) != 0;
    if (bChanged) {
      Info.Signature.clear();
      std::memcpy(Info.InlineSignature, Signature.data(), Signature.size() * sizeof(uintptr_t));
    }
  } else {
    bChanged = Signature != Info.Signature;
    if (bChanged) std::swap(Info.Signature, Signature);
  }
  Info.SignatureSize = static_cast<uint32>(SignatureSize);
  bool bShareable = !bChanged;

  // The same objects as last pass, in the same order, is the usual case: keep them in place.
  bool bSameObjects = Info.Objects.size() == Candidates.size();
  for (std::size_t I = 0; bSameObjects && I < Candidates.size(); ++I) {
    // The actor's own state goes with the actor (it is dropped as the actor is deleted), so its
    // entry needs no look through the object table.
    bSameObjects = I == 0 && Info.Objects[0].Live == Actor ? true : Info.Objects[I].Object.Get(true) == Candidates[I];
  }
  TArray<FNetObjectPassState> Kept;
  if (!bSameObjects) Kept.reserve(Candidates.size());
  // Values against the last pass, all of them, so the pass state stays current.
  for (std::size_t CandidateIndex = 0; CandidateIndex < Candidates.size(); ++CandidateIndex) {
    UObject* Object = Candidates[CandidateIndex];
    FNetObjectPassState* StatePtr = nullptr;
    // An object keeps its class, so a kept state's layout still holds.
    const FRepLayout& Layout = bSameObjects && Info.Objects[CandidateIndex].Layout ? *Info.Objects[CandidateIndex].Layout
                                                                                  : FRepLayout::Get(Object->GetClass());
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
        Fresh.Flat.Bind(Fresh.Shadow->GetData(), Layout.FlatWords.size() * 8);
        Fresh.FastArrayKeys.assign(Layout.Cmds.size(), INDEX_NONE);
        Fresh.SharedBits.resize(Layout.Cmds.size());
        Fresh.SharedBitsPass.assign(Layout.Cmds.size(), 0);
        Kept.push_back(std::move(Fresh));
      }
      StatePtr = &Kept.back();
    }
    FNetObjectPassState& State = *StatePtr;
    State.Live = Object;
    State.Layout = &Layout;
    const TArray<uint8>* ObjectOverrides = Overrides[CandidateIndex];
    State.Overrides = ObjectOverrides && ObjectOverrides->size() == Layout.Cmds.size() ? ObjectOverrides : nullptr;
    // Switches may differ between the passes a channel shares and the one it catches up in.
    bShareable &= State.Overrides == nullptr;
    DetectObjectChanges(State, Object, Layout, bShareable, bChanged);
  }
  if (!bSameObjects) {
    bChanged = true;
    bShareable = false;
    Info.Objects = std::move(Kept);
  }
  Info.bShareable = bShareable;
  // The signature is the top owner, the role and the objects alone: QuickDetectActorChanges
  // can tell the next pass's without building it.
  bool bPlain = SubObjects.empty() && SignatureSize == 2 + Candidates.size() &&
                SignatureSize <= FNetActorInfo::InlineSignatureSize;
  for (const FNetObjectPassState& State : Info.Objects) bPlain &= State.Overrides == nullptr && !State.Layout->bAnyDelta;
  Info.bQuickCheck = bPlain;
  return bChanged;
}

bool FNetServerReplication::QuickDetectActorChanges(AActor* Actor, FNetActorInfo& Info, bool& bOutChanged) {
  // Anything the signature of a plain actor would not show sends the pass the long way.
  if (!Info.bQuickCheck || (!bPlainPass && QD::Net::AnyReplicatedSubObjects())) return false;
  const std::size_t NumObjects = Info.Objects.size();
  if (NumObjects == 0 || Info.Objects[0].Live != Actor) return false;
  if (Info.InlineSignature[0] != reinterpret_cast<uintptr_t>(TopOwner(Actor)) ||
      Info.InlineSignature[1] != static_cast<uintptr_t>(Actor->GetRemoteRole())) {
    return false;
  }
  // The same replicated components in the same order (the same objects, not only the same
  // addresses).
  std::size_t Next = 1;
  bool bSame = true;
  Actor->ForEachComponent(false, [&](UActorComponent* Component) {
    if (!bSame || !Component->GetIsReplicated() || Component->IsBeingDestroyed()) return;
    bSame = Next < NumObjects && Info.Objects[Next].Live == Component && Info.Objects[Next].Object.Get(true) == Component;
    ++Next;
  });
  if (!bSame || Next != NumObjects) return false;
  // PreReplication switched some value of an object on or off.
  if (!bPlainPass && !ActiveOverrides.empty()) {
    for (const FNetObjectPassState& State : Info.Objects) {
      if (ActiveOverrides.contains(FWeakObjectPtr(State.Live))) return false;
    }
  }
  // The same signature: only the values can differ.
  bool bShareable = true;
  bool bChanged = false;
  for (FNetObjectPassState& State : Info.Objects) {
    const FRepLayout& Layout = *State.Layout;
    // The usual object, unchanged since a pass that changed nothing, without the call.
    if (State.bQuietFlat && RepFlatRunsMatch(Layout, State.Live, State.Flat.Data, Driver->Settings.bFastPaths)) {
      continue;
    }
    DetectObjectChanges(State, State.Live, Layout, bShareable, bChanged);
  }
  Info.bShareable = bShareable;
  bOutChanged = bChanged;
  return true;
}

// Inlined into the pass: for the usual quiet actor the call would cost a fifth of the look.
QD_FORCEINLINE bool FNetServerReplication::IsQuietActorUnchanged(AActor* Actor, FNetActorInfo& Info) const {
  // QuickDetectActorChanges' answer for the usual quiet actor (one object, no components, no
  // switches, its plain values as they were), without its loops.
  if (!Info.bQuickCheck || Info.Objects.size() != 1 || !bPlainPass) return false;
  const FNetObjectPassState& State = Info.Objects[0];
  if (State.Live != Actor || !State.bQuietFlat || Info.InlineSignature[1] != static_cast<uintptr_t>(Actor->GetRemoteRole())) {
    return false;
  }
  bool bAnyComponent = false;
  Actor->ForEachComponent(false, [&](UActorComponent* Component) {
    bAnyComponent |= Component->GetIsReplicated() && !Component->IsBeingDestroyed();
  });
  if (bAnyComponent || !RepFlatRunsMatch(*State.Layout, Actor, State.Flat.Data, Driver->Settings.bFastPaths)) return false;
  // An actor that had no owner at the last pass and whose owner reference is unchanged since
  // (an unset or dead reference stays so) still has none: its top owner is itself, unasked.
  const bool bStillUnowned = Info.InlineSignature[0] == reinterpret_cast<uintptr_t>(Actor) && State.Layout->bOwnerIsFlat;
  if (!bStillUnowned && Info.InlineSignature[0] != reinterpret_cast<uintptr_t>(TopOwner(Actor))) return false;
  Info.bShareable = true;
  return true;
}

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

bool FNetServerReplication::WriteProperties(FBitWriter& Out, UObject* Object, FNetObjectChannelState& State,
                                          UNetConnection* Connection, FNetObjectPassState* PassState, uint32 Pass,
                                          bool bOwner, ENetRole Role) {
  FRepShadowState& Shadow = *State.Shadow;
  const FRepLayout& Layout = Shadow.Layout;
  const bool bInitial = !State.bInitialSent;
  const TArray<uint8>* Overrides = nullptr;
  if (PassState) {
    Overrides = PassState->Overrides;
  } else if (!ActiveOverrides.empty()) {
    auto OverrideIt = ActiveOverrides.find(FWeakObjectPtr(Object));
    if (OverrideIt != ActiveOverrides.end() && OverrideIt->second.size() == Layout.Cmds.size()) Overrides = &OverrideIt->second;
  }
  FConnectionPackageMap Map(Net, Connection);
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
    if (!Shadow.ForceResend[static_cast<std::size_t>(Index)] && RepValueMatches(Cmd, Object, ShadowValue)) continue;
    UE_LOG(LogRep, VeryVerbose, "Sending %s.%s", *Object->GetName(), *Cmd.Property->GetName());
    if (Cmd.Flat.Kind != FNetFlatEncoding::None) {
      WriteFlatCommand(Out, Cmd, Object, Index);
      CopyRepValue(Cmd, Object, ShadowValue);
      Shadow.ForceResend[static_cast<std::size_t>(Index)] = 0;
      bWrote = true;
      continue;
    }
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
      CopyRepValue(Cmd, Object, ShadowValue);
      Shadow.ForceResend[static_cast<std::size_t>(Index)] = 0;
      bWrote = true;
      continue;
    }
    FNetSerializeContext Ctx{&Map};
    FNetPropertySerializer::WriteProperty(Out, Cmd.Property, Object, Ctx);
    CopyRepValue(Cmd, Object, ShadowValue);
    Shadow.ForceResend[static_cast<std::size_t>(Index)] = Ctx.bHasUnmapped ? 1 : 0;
    bWrote = true;
  }
  uint32 End = 0;
  Out.SerializeIntPacked(End);
  State.bInitialSent = true;
  // A value held back by its condition waits for the condition to change, not for the next pass.
  for (std::size_t Index = 0; Index < Shadow.ForceResend.size(); ++Index) {
    if (Shadow.ForceResend[Index] && ConditionAllows(Layout.Cmds[Index].Condition, false, bOwner, Role)) bPendingResend = true;
  }
  State.bPendingResend = bPendingResend;
  return bWrote;
}

bool FNetServerReplication::WriteActor(UNetConnection* Connection, AActor* Actor, bool bOpening, FNetActorInfo* Info) {
  // Reused buffers; a nested write (none today) gets its own.
  FActorWriteScratch Local;
  FActorWriteScratch& Scratch = WriteScratch.bInUse ? Local : WriteScratch;
  Scratch.bInUse = true;
  struct FRelease {
    FActorWriteScratch& S;
    ~FRelease() { S.bInUse = false; }
  } Release{Scratch};

  FNetConnectionState& ConnState = Connection->GetState();
  const FNetworkGUID ActorGUID = AssignGUID(Actor);
  FActorChannelState& Channel = ConnState.ActorChannels[ActorGUID];
  if (bOpening) {
    ++ChannelEpoch;
    Channel = FActorChannelState();
    Channel.ActorGUID = ActorGUID;
    Channel.Serial = NextChannelSerial++;
    Channel.Actor = Actor;
    ConnState.KnownGUIDs.insert(ActorGUID);
  }
  const bool bOwner = Connection->OwnsActor(Actor);
  const ENetRole Role = RoleFor(Actor, Connection);
  Channel.bSentAsOwner = bOwner;

  FBitWriter& Msg = Scratch.Msg;
  Msg.Reset();
  FActorMessageWriter Writer(Msg);
  const bool bRoleChanged = bOpening || Channel.SentRole != Role;
  {
    FActorMessageWriter::FActorOpening Opening;
    if (bOpening) {
      Opening.ClassPath = ClassPathOf(Actor->GetClass());
      Opening.Name = Actor->GetFName();
      Opening.bStableName = Actor->IsNameStableForNetworking();
      Opening.bOwnedByPlayer = Actor == Connection->GetOwningActor();
      Opening.Location = Actor->GetActorLocation();
      Opening.Rotation = Actor->GetActorRotation();
    }
    Writer.BeginActor(ActorGUID, bOpening ? &Opening : nullptr, bRoleChanged ? &Role : nullptr);
  }
  if (bRoleChanged) Channel.SentRole = Role;

  TArray<UObject*>& Objects = Scratch.Objects;
  Objects.clear();
  GatherObjects(Actor, Connection, Objects, Scratch.SubObjects);
  bool bAnyObject = false;
  TArray<FNetworkGUID>& Present = Scratch.Present;
  Present.clear();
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
    FBitWriter& Block = Scratch.Block;
    Block.Reset();
    FNetObjectPassState* PassState = nullptr;
    if (Info) {
      for (FNetObjectPassState& Candidate : Info->Objects) {
        if (Candidate.Object.Get(true) == Object) PassState = &Candidate;
      }
    }
    const bool bChanged =
        WriteProperties(Block, Object, *State, Connection, PassState, Info ? Info->Pass : 0, bOwner, Role);
    if (!bNew && !bChanged) continue;
    FActorMessageWriter::FObjectOpening Opening;
    const bool bOpensObject = bNew && Object != Actor;
    if (bOpensObject) {
      Opening.ClassPath = ClassPathOf(Object->GetClass());
      Opening.Name = Object->GetFName();
      Opening.OuterGUID = FindGUID(Object->GetOuter());
      if (!ConnState.KnownGUIDs.contains(Opening.OuterGUID)) Opening.OuterGUID = ActorGUID;
    }
    Writer.Object(ObjectGUID, bNew, bOpensObject ? &Opening : nullptr, Block);
    // The known set changes only as objects open.
    if (bNew) ConnState.KnownGUIDs.insert(ObjectGUID);
    bAnyObject = true;
  }
  Channel.bPendingResend = false;
  for (const FNetObjectChannelState& State : Channel.Objects) Channel.bPendingResend |= State.bPendingResend;

  // Sub-objects that left the list (or the object itself is gone).
  TArray<std::pair<FNetworkGUID, bool>>& Removed = Scratch.Removed;
  Removed.clear();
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
  Writer.End(&Removed);

  if (!bOpening && !bRoleChanged && !bAnyObject && Removed.empty()) return false;
  UE_LOG(LogRep, VeryVerbose, "Actor message for %s: %d bits (open %d)", *Actor->GetName(), int(Msg.GetNumBits()), int(bOpening));
  ConnState.Reliable.AppendBits(Msg);
  return true;
}

void FNetServerReplication::BuildSharedMessage(FSharedActorMessage& Shared, UNetConnection* Connection,
                                             FActorChannelState& Channel, FNetActorInfo& Info, FBitWriter& Msg) {
  // The message WriteActor would write this connection, through the same writer: no opening,
  // no role, the objects it has in the order they are gathered, none removed.
  const int64 Start = Msg.GetNumBits();
  FActorMessageWriter Writer(Msg);
  Writer.BeginActor(Info.ActorGUID, nullptr, nullptr);
  FConnectionPackageMap Map(Net, Connection);
  FBitWriter& Block = ScratchSharedBlock;
  bool bAnyObject = false;
  // An object whose changed values are all single plain values fitting a word goes straight
  // into the message: their words and sizes are taken first, so the block's length is known
  // before it.
  constexpr int32 MaxDirect = 32;
  uint64 DirectWords[MaxDirect];
  int32 DirectBits[MaxDirect];
  for (int32 ObjectIndex = 0, NumObjects = Num(Info.Objects); ObjectIndex < NumObjects; ++ObjectIndex) {
    FNetObjectPassState& PassState = Info.Objects[static_cast<std::size_t>(ObjectIndex)];
    if (!PassState.Live || !PassState.Layout) continue;
    if (!PassState.GUID) PassState.GUID = FindGUID(PassState.Live);
    // Every open channel has the actor itself; connections sent this message have the same
    // objects (the same owner relation and role, and the same objects as last pass).
    if (!PassState.GUID || (ObjectIndex != 0 && !Channel.FindObject(PassState.GUID))) continue;
    const FRepLayout& Layout = *PassState.Layout;
    const uint8* Changed = PassState.Changed.data();
    const int32 Count = Num(Layout.Cmds);
    // A changed value is due to these connections unless its condition or an override holds it back.
    const auto IsDue = [&](std::size_t I) {
      const FRepLayoutCmd& Cmd = Layout.Cmds[I];
      return Changed[I] && (Cmd.Condition == COND_None || ConditionAllows(Cmd.Condition, false, Shared.bOwner, Shared.Role)) &&
             (!PassState.Overrides || (*PassState.Overrides)[I]);
    };
    if (Count <= MaxDirect) {
      int32 NumDirect = 0;
      uint64 BlockBits = 0;
      bool bDirect = true;
      for (int32 Index = 0; Index < Count; ++Index) {
        const std::size_t I = static_cast<std::size_t>(Index);
        if (!IsDue(I)) continue;
        const FRepLayoutCmd& Cmd = Layout.Cmds[I];
        if (Cmd.Flat.Kind == FNetFlatEncoding::None ||
            !GetFlatCommandWord(Cmd, PassState.Live, DirectWords[NumDirect], DirectBits[NumDirect])) {
          bDirect = false;
          break;
        }
        BlockBits += static_cast<uint64>(DirectBits[NumDirect]);
        ++NumDirect;
      }
      if (bDirect) {
        if (NumDirect == 0) continue;
        Writer.ObjectOfWords(PassState.GUID, DirectWords, DirectBits, NumDirect, BlockBits);
        bAnyObject = true;
        continue;
      }
    }
    Block.Reset();
    // Single plain values are collected in a register; anything else ends the run around it.
    FBitRun Run(Block);
    Run.Begin();
    bool bWrote = false;
    for (int32 Index = 0; Index < Count; ++Index) {
      const std::size_t I = static_cast<std::size_t>(Index);
      if (!IsDue(I)) continue;
      const FRepLayoutCmd& Cmd = Layout.Cmds[I];
      bWrote = true;
      if (Cmd.Flat.Kind != FNetFlatEncoding::None) {
        uint64 Word = 0;
        int32 Bits = 0;
        if (GetFlatCommandWord(Cmd, PassState.Live, Word, Bits)) {
          Run.Put(Word, Bits);
          continue;
        }
        Run.End();
        WriteFlatCommand(Block, Cmd, PassState.Live, Index);
        Run.Begin();
        continue;
      }
      Run.End();
      Block.WritePacked(static_cast<uint32>(Index + 1));
      FBitWriter& Bits = PassState.SharedBits[I];
      if (PassState.SharedBitsPass[I] != Info.Pass) {
        Bits.Reset();
        FNetSerializeContext SharedCtx{&Map};
        FNetPropertySerializer::WriteProperty(Bits, Cmd.Property, PassState.Live, SharedCtx);
        PassState.SharedBitsPass[I] = Info.Pass;
      }
      Block.AppendBits(Bits);
      Run.Begin();
    }
    if (!bWrote) {
      Run.End();
      continue;
    }
    // The end of the object's properties: WritePacked(0).
    Run.Put(0, 8);
    Run.End();
    Writer.Object(PassState.GUID, false, nullptr, Block);
    bAnyObject = true;
  }
  Writer.End(nullptr);
  if (!bAnyObject) Msg.Truncate(Start);
  Shared.bWrote = bAnyObject;
  Shared.Pass = Info.Pass;
}

void FNetServerReplication::CatchUpCopies(FActorChannelState& Channel, FActorConnectionSlot& Slot, const FNetActorInfo& Info) {
  if (!Slot.SharedPass) return;
  // Up to the previous pass the values it was due are the pass's values of then, which are
  // today's unless they changed in this pass. With a gap, any may have changed.
  const bool bJustBefore = Slot.SharedPass + 1 == Info.Pass;
  for (FNetObjectChannelState& State : Channel.Objects) {
    const FNetObjectPassState* PassState = nullptr;
    for (const FNetObjectPassState& Candidate : Info.Objects) {
      if (Candidate.GUID == State.GUID && Candidate.Live) PassState = &Candidate;
    }
    // An object that left goes with the next write.
    if (!PassState || !PassState->Layout) continue;
    FRepShadowState& Shadow = *State.Shadow;
    const FRepLayout& Layout = Shadow.Layout;
    for (std::size_t Index = 0; Index < Layout.Cmds.size(); ++Index) {
      const FRepLayoutCmd& Cmd = Layout.Cmds[Index];
      if (Cmd.Delta || !ConditionAllows(Cmd.Condition, false, Channel.bSentAsOwner, Channel.SentRole)) continue;
      CopyRepValue(Cmd, PassState->Live, Shadow.GetValue(static_cast<int32>(Index)));
      if (!bJustBefore || (Index < PassState->Changed.size() && PassState->Changed[Index])) Shadow.ForceResend[Index] = 1;
    }
  }
  Slot.SharedPass = 0;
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
  // The actor's network settings, owner and role, which every pass reads first.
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
    if (UWorld* Old = DestroyHookWorld.Get(true)) Old->RemoveOnActorDestroyedHandler(DestroyHook);
    DestroyHook = W->AddOnActorDestroyedHandler(FOnActorDestroyed::FDelegate::CreateLambda([this](AActor*) { bActorsMayBeGone = true; }));
    DestroyHookWorld = W;
    bActorsMayBeGone = true;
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
  for (ULevel* Level : W->GetLevels()) {
    if (!Level) continue;
    // The level's live actors (as GetLiveActors), into a reused list.
    // Beside each, the pass state the index by object number holds for its number (checked
    // before use), for PrefetchPassState.
    TArray<AActor*>& LiveActors = ScratchActors;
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
    for (std::size_t ActorIndex = 0; ActorIndex < LiveActors.size(); ++ActorIndex) {
      PrefetchPassState(LiveActors, ActorIndex);
      AActor* Actor = LiveActors[ActorIndex];
      if (!Actor->GetIsReplicated() || Actor->IsActorBeingDestroyed() || !Actor->HasAuthority()) continue;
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
