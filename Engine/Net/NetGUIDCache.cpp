#include "Net/NetDriverInternals.h"

#include "Net/NetConnection.h"
#include "Net/ReplicatedSubObjects.h"
#include "Object/Class.h"
#include "Object/SoftObjectPath.h"
#include "Object/UObjectGlobals.h"
#include "World/ActorComponent.h"
#include "World/Actor.h"
#include "World/Level.h"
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

AActor* OwningActorOf(UObject* Object) {
  if (auto* Actor = Cast<AActor>(Object)) return Actor;
  if (auto* Component = Cast<UActorComponent>(Object)) return Component->GetOwner();
  return Object ? Object->GetTypedOuter<AActor>() : nullptr;
}

FString ClassPathOf(const UClass* Class) { return Class->GetScriptPath(); }

UClass* ResolveClassPath(const FString& Path) {
  if (UClass* Class = FindClassByPath(Path)) return Class;
  if (UClass* Class = Cast<UClass>(FindObjectByPathNoAdd(nullptr, Path))) return Class;
  // A class declared by a content document loads from the project's own content, as a package
  // the server names would; nothing outside "/Game" and no overlong path is looked at.
  if (Path.size() > MaxPeerPathLength || !Path.StartsWith("/Game/", ESearchCase::CaseSensitive)) return nullptr;
  return FSoftClassPath(Path).TryLoadClass();
}

UObject* FindObjectByPathNoAdd(UObject* Start, const FString& Path) {
  if (Path.empty() || Path.size() > MaxPeerPathLength) return nullptr;
  UObject* Current = Start;
  std::size_t Begin = 0;
  while (Begin <= Path.size()) {
    std::size_t End = Path.find_first_of(".:", Begin);
    if (End == std::string::npos) End = Path.size();
    if (End == Begin || End - Begin > FBitArchive::MaxNameLength) return nullptr;
    const FName Name(std::string_view(Path).substr(Begin, End - Begin), FNAME_Find);
    if (Name.IsNone()) return nullptr;
    Current = StaticFindObjectFast(nullptr, Current, Name);
    if (!Current) return nullptr;
    Begin = End + 1;
  }
  return Current;
}

}  // namespace QD::Net

namespace {

bool IsDefaultOrArchetype(const UObject* Object) {
  for (const UObject* O = Object; O; O = O->GetOuter()) {
    if (O->HasAnyFlags(RF_ClassDefaultObject | RF_ArchetypeObject)) return true;
  }
  return false;
}

// An object below a world that a peer may name by its path: its full name is stable, and so
// is the name of every outer up to its level (a sub-object of a server-only actor is not).
bool IsNameableBelowWorld(const UObject* Object, const UWorld* World) {
  if (!Object->IsFullNameStableForNetworking()) return false;
  for (const UObject* O = Object->GetOuter(); O && O != World && !Cast<ULevel>(O); O = O->GetOuter()) {
    if (!O->IsNameStableForNetworking()) return false;
  }
  return true;
}

// A component or registered sub-object that goes out with its replicated actor: it gets its id
// as it first travels, which may be later in the very pass that writes a reference to it.
bool TravelsWithItsActor(UObject* Object, const AActor* Owner) {
  if (!Owner || !Owner->GetIsReplicated() || Owner->IsActorBeingDestroyed()) return false;
  if (auto* Component = Cast<UActorComponent>(Object)) {
    return Component->GetOwner() == Owner && Component->GetIsReplicated() && !Component->IsBeingDestroyed();
  }
  return Object->IsSupportedForNetworking() && QD::Net::IsReplicatedSubObjectRegistered(Owner, Object);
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
      if (!Object) Object = FindObjectByPathNoAdd(nullptr, Path);
      // A client loads the game's content the server names, as it would have it cooked: a
      // character's data asset, say. The server never loads what a peer names.
      if (!Object && !Internals.Driver->IsServer() && Path.StartsWith("/Game/", ESearchCase::CaseSensitive)) {
        Object = FSoftObjectPath(Path).TryLoad();
      }
      // Only what a writer names this way: objects outside every world that are not transient,
      // and never a class default or an archetype.
      if (Object && (Object->GetTypedOuter<UWorld>() || Object->HasAnyFlags(RF_Transient) ||
                     Object->GetOutermost() == GetTransientPackage() || IsDefaultOrArchetype(Object))) {
        Object = nullptr;
      }
      return Object != nullptr;
    }
    case ERefKind::WorldPath: {
      FString Path;
      Ar << Path;
      if (Ar.IsError()) return false;
      UWorld* World = Internals.World();
      Object = World ? FindObjectByPathNoAdd(World, Path) : nullptr;
      // A path names only objects that exist under that name on every machine; anything else
      // (the server's game mode, say, or what it holds) must not be reachable from what a peer
      // writes.
      if (Object && (!IsNameableBelowWorld(Object, World) || IsDefaultOrArchetype(Object))) Object = nullptr;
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
    return NeverSentTo(Object);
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
  // A replicated actor that is not open on this connection yet resolves later, and so does what
  // travels with one: the reference is written again once the peer knows the object.
  if (const auto* Actor = Cast<AActor>(Object)) return !Actor->GetIsReplicated() || NeverSentTo(Actor);
  if (!Internals.Driver->IsServer()) return true;
  const AActor* Owner = OwningActorOf(Object);
  return !TravelsWithItsActor(Object, Owner) || NeverSentTo(Owner);
}

bool FConnectionPackageMap::NeverSentTo(const UObject* Object) const {
  // Another player's controller: none is final, not a value to send again.
  const auto* Actor = Cast<AActor>(Object);
  if (!Actor || !Internals.Driver->IsServer() || !Actor->bOnlyRelevantToOwner || Actor->bAlwaysRelevant) return false;
  for (const UNetConnection* Other : Internals.Driver->ClientConnections) {
    if (Other != Connection && !Other->IsClosed() && Other->GetOwningActor() == Actor) return true;
  }
  return false;
}
