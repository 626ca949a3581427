#include "Net/NetDriverInternals.h"

#include "Net/NetConnection.h"
#include "Object/Class.h"
#include "Object/UObjectGlobals.h"
#include "World/ActorComponent.h"
#include "World/Actor.h"
#include "World/World.h"

using namespace QD::Net;

// ---- Ids -----------------------------------------------------------------------------------

FNetworkGUID FNetGUIDCache::FindGUID(const UObject* Object) const {
  auto It = ObjectToGUID.find(FWeakObjectPtr(Object));
  return It != ObjectToGUID.end() ? It->second : 0;
}

UObject* FNetGUIDCache::FindObject(FNetworkGUID GUID) const {
  auto It = GUIDToObject.find(GUID);
  return It != GUIDToObject.end() ? It->second.Get() : nullptr;
}

FNetworkGUID FNetGUIDCache::AssignGUID(UObject* Object) {
  if (FNetworkGUID Existing = FindGUID(Object)) return Existing;
  const FNetworkGUID GUID = NextGUID++;
  MapGUID(GUID, Object);
  return GUID;
}

void FNetGUIDCache::MapGUID(FNetworkGUID GUID, UObject* Object) {
  if (UObject* Previous = FindObject(GUID)) ObjectToGUID.unordered_erase(FWeakObjectPtr(Previous));
  GUIDToObject.insert_or_assign(GUID, FWeakObjectPtr(Object));
  ObjectToGUID.insert_or_assign(FWeakObjectPtr(Object), GUID);
}

void FNetGUIDCache::UnmapGUID(FNetworkGUID GUID) {
  auto It = GUIDToObject.find(GUID);
  if (It == GUIDToObject.end()) return;
  const FWeakObjectPtr Object = It->second;
  GUIDToObject.unordered_erase(GUID);
  ObjectToGUID.unordered_erase(Object);
}

void FNetGUIDCache::ForgetObject(const FWeakObjectPtr& Object) {
  auto It = ObjectToGUID.find(Object);
  if (It == ObjectToGUID.end()) return;
  const FNetworkGUID GUID = It->second;
  ObjectToGUID.unordered_erase(Object);
  auto GUIDIt = GUIDToObject.find(GUID);
  if (GUIDIt != GUIDToObject.end() && GUIDIt->second == Object) GUIDToObject.unordered_erase(GUID);
}

// ---- Owners and paths ------------------------------------------------------------------------

namespace QD::Net {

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

FString ClassPathOf(const UClass* Class) { return Class->GetScriptPath(); }

UClass* ResolveClassPath(const FString& Path) {
  if (UClass* Class = FindClassByPath(Path)) return Class;
  return Cast<UClass>(StaticFindObject(UClass::StaticClass(), nullptr, Path));
}

}  // namespace QD::Net

namespace {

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

// ---- References ------------------------------------------------------------------------------

bool FConnectionPackageMap::SerializeObject(FBitArchive& Ar, UClass* ExpectedClass, UObject*& Object) {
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

bool FConnectionPackageMap::Write(FBitArchive& Ar, UObject* Object) {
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
