// The server's change detector: what changed in an actor's objects since the last pass.
//
// Sections:
//   Quiet       the quiet-actor check, the first step (inline, in NetChangeDetector.h)
//   Objects     one object's values against its pass copies
//   Actors      an actor's objects and signature, the long way and the quick way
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

// ---- Objects -----------------------------------------------------------------------------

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

// ---- Actors ------------------------------------------------------------------------------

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
