// The server's actor-message writer: one writer for a single connection and for the message
// shared by every connection in step.
//
// Sections:
//   Values      plain values as words, packed numbers through a run
//   Writer      FActorMessageWriter, the actor message's layout
//   Properties  an object's properties for one connection
//   Messages    WriteActor (one connection), BuildSharedMessage (shared), CatchUpCopies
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

// ---- Values ------------------------------------------------------------------------------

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

// ---- Writer ------------------------------------------------------------------------------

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

}  // namespace

// ---- Properties --------------------------------------------------------------------------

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
    if (!ConditionAllows(EffectiveCondition(Cmd.Condition, Object, static_cast<std::size_t>(Index)), bInitial, bOwner, Role)) continue;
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
    if (Shadow.ForceResend[Index] && ConditionAllows(EffectiveCondition(Layout.Cmds[Index].Condition, Object, Index), false, bOwner, Role)) {
      bPendingResend = true;
    }
  }
  State.bPendingResend = bPendingResend;
  return bWrote;
}

// ---- Messages ----------------------------------------------------------------------------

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
      return Changed[I] &&
             (Cmd.Condition == COND_None ||
              ConditionAllows(EffectiveCondition(Cmd.Condition, PassState.Live, I), false, Shared.bOwner, Shared.Role)) &&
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
      if (Cmd.Delta ||
          !ConditionAllows(EffectiveCondition(Cmd.Condition, PassState->Live, Index), false, Channel.bSentAsOwner, Channel.SentRole)) {
        continue;
      }
      CopyRepValue(Cmd, PassState->Live, Shadow.GetValue(static_cast<int32>(Index)));
      if (!bJustBefore || (Index < PassState->Changed.size() && PassState->Changed[Index])) Shadow.ForceResend[Index] = 1;
    }
  }
  Slot.SharedPass = 0;
}
