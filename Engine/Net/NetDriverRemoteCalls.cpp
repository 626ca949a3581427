/*
 * Carries calls of functions between server and clients as messages holding an object id, a
 * function number and a block of arguments. ProcessRemoteFunction picks the connections from the
 * function's flags and the actor, WriteRemoteCall queues the message on each, and
 * ReceiveRemoteCall checks it at the other end and invokes the function. The number is a place in
 * a table each process builds from its own classes, so both ends must register the same functions
 * in the same order. On the server an object has to be open on a connection before a call on it
 * can be written there.
 */
#include <algorithm>

#include "Net/NetConnection.h"
#include "Net/NetDriver.h"
#include "Net/NetDriverInternals.h"
#include "Net/RemoteCallContext.h"
#include "Net/NetPropertySerializer.h"
#include "Net/RemoteCall.h"
#include "Object/Class.h"
#include "World/Actor.h"

using namespace QD::Net;

namespace {
// Memory the arguments of one call may take, per byte of the packet that carried it.
constexpr int64 MaxArgumentBytesPerPacketByte = 64;
// Keeps small packets from getting almost no room: one of 25 bytes counts as 64 and allows 64 * 64
// = 4096 bytes, while one of 1000 bytes allows 64000.
constexpr int64 MinArgumentAllowanceBytes = 64;

// Functions is indexed by the number sent; Numbers is its inverse. A base function replaced by an
// override is in neither.
struct FFunctionTable {
  TArray<UFunction*> Functions;
  TMap<const UFunction*, int32> Numbers;
  std::size_t Registered = 0;  // the class chain's function count the table was built from
};

std::size_t CountRegisteredFunctions(const UClass* Class) {
  std::size_t Count = 0;
  for (const UClass* C = Class; C; C = C->GetSuperClass()) Count += C->GetOwnFunctions().size();
  return Count;
}

const FFunctionTable& TableOf(const UClass* Class) {
  // Game thread only, as the driver. Classes live as long as the process: one table each.
  static TMap<const UClass*, FFunctionTable> Tables;
  FFunctionTable& Table = Tables[Class];
  const std::size_t Registered = Class ? CountRegisteredFunctions(Class) : 0;
  // Counts what the chain registers, overrides included, so it can exceed the table's size: a base
  // with 3 functions and a child with 2, one overriding, give Registered 5 but 4 entries. A
  // different count means functions were added since, and the table is rebuilt.
  if (Table.Registered == Registered && (Registered == 0 || !Table.Functions.empty())) return Table;
  Table = FFunctionTable();
  Table.Registered = Registered;
  TArray<const UClass*> Chain;
  for (const UClass* C = Class; C; C = C->GetSuperClass()) Chain.push_back(C);
  TMap<FName, int32> ByName;
  // From the root class down, so an inherited function has the same number in every subclass.
  for (auto It = Chain.rbegin(); It != Chain.rend(); ++It) {
    for (const auto& [Name, Function] : (*It)->GetOwnFunctions()) {
      auto Known = ByName.find(Name);
      if (Known != ByName.end()) {
        // An override takes over the slot of the function it replaces, so the number stays and the
        // call reaches the most derived version.
        Table.Functions[static_cast<std::size_t>(Known->second)] = Function;
        continue;
      }
      ByName.emplace(Name, Num(Table.Functions));
      Table.Functions.push_back(Function);
    }
  }
  for (int32 Index = 0; Index < Num(Table.Functions); ++Index) {
    Table.Numbers[Table.Functions[static_cast<std::size_t>(Index)]] = Index;
  }
  return Table;
}
}  // namespace

const TArray<UFunction*>& QD::Net::FunctionTableOf(const UClass* Class) { return TableOf(Class).Functions; }

int32 QD::Net::FunctionIndexOf(const UClass* Class, const UFunction* Function) {
  const FFunctionTable& Table = TableOf(Class);
  auto It = Table.Numbers.find(Function);
  // Also -1 for a base function that the class overrides; WriteRemoteCall then drops the call.
  return It == Table.Numbers.end() ? -1 : It->second;
}

// ---- Remote calls --------------------------------------------------------------------------

void UNetDriver::ProcessRemoteFunction(AActor* Actor, UFunction* Function, void* Parms, UObject* SubObject) {
  if (!IsValid(Actor) || !Function) return;
  // The call runs on Target, but relevance, ownership and opening are decided by Actor.
  UObject* Target = SubObject ? SubObject : Actor;
  if (bIsServer) {
    if (Function->HasAnyFunctionFlags(FUNC_NetMulticast)) {
      for (UNetConnection* Connection : ClientConnections) {
        if (Connection->GetConnectionState() != ENetConnectionState::Open) continue;
        const FNetworkGUID GUID = Internals->FindGUID(Actor);
        const bool bOpen = GUID && Connection->GetState().ActorChannels.contains(GUID);
        // A connection that already has the actor open gets the call even if the actor is no
        // longer relevant to it; relevance only decides whether to open it now.
        if (!bOpen && !Internals->Server.IsRelevant(Actor, Connection)) continue;
        if (!Internals->Server.EnsureActorOpen(Connection, Actor)) continue;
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
      Internals->Server.EnsureActorOpen(Connection, Actor);
      // A replicated actor the call names opens on the connection first, so the client can
      // resolve it even when it was spawned this frame.
      for (const FProperty* P : Function->GetOwnProperties()) {
        // Only direct object parameters are looked at; references inside arrays or structs do not
        // open their actors here.
        const auto* Ref = CastField<FObjectPropertyBase>(P);
        if (!Ref || !P->HasAnyPropertyFlags(CPF_Parm) || P->HasAnyPropertyFlags(CPF_ReturnParm)) continue;
        auto* Named = Cast<AActor>(Ref->GetObjectPropertyValue(Ref->ContainerPtrToValuePtr<void>(Parms)));
        if (IsValid(Named) && Named != Actor && Named->GetIsReplicated() && Internals->Server.IsRelevant(Named, Connection)) {
          Internals->Server.EnsureActorOpen(Connection, Named);
        }
      }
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
  // Ids are shared by the whole server, so having one does not mean this client was told of it.
  // KnownGUIDs holds what this connection was sent, and a call on anything else is dropped.
  if (!GUID || (Driver->IsServer() && !Connection->GetState().KnownGUIDs.contains(GUID))) return;
  const int32 Number = FunctionIndexOf(Target->GetClass(), Function);
  if (Number < 0) {
    UE_LOG(LogNet, Warning, "%s is not a function of %s: the call is not sent.", *Function->GetName(), *Target->GetName());
    return;
  }
  FBitWriter Msg;
  WriteMessageType(Msg, ENetMessage::RemoteCall);
  uint32 GUIDValue = GUID;
  uint32 NumberValue = static_cast<uint32>(Number);
  Msg.SerializeIntPacked(GUIDValue);
  Msg.SerializeIntPacked(NumberValue);
  FBitWriter Args;
  FConnectionPackageMap Map(*this, Connection);
  FNetSerializeContext Ctx{&Map};
  FNetPropertySerializer::WriteParms(Args, Function, Parms, Ctx);
  WriteBlock(Msg, Args);
  FNetConnectionState& State = Connection->GetState();
  if (Function->HasAnyFunctionFlags(FUNC_NetReliable)) {
    // Shares one stream with the actor messages, so the call arrives after the opening queued
    // before it. Unreliable calls are kept apart, and SendPending sends them after the reliable
    // data.
    State.Reliable.AppendBits(Msg);
  } else {
    State.Unreliable.push_back(std::move(Msg));
  }
}

void FNetDriverInternals::ReceiveRemoteCall(UNetConnection* Connection, FBitReader& Ar) {
  uint32 GUID = 0;
  uint32 Number = 0;
  Ar.SerializeIntPacked(GUID);
  Ar.SerializeIntPacked(Number);
  FBitWriter ArgsBits;
  if (!ReadBlock(Ar, ArgsBits)) return;
  const bool bServer = Driver->IsServer();
  UFunction* Function = nullptr;
  // The function's name once it is known; its number until then.
  auto Described = [&] { return Function ? Function->GetName() : FString::Printf("#%u", Number); };
  // Only counts and reports; the caller still has to return.
  auto Reject = [&](const char* Why) {
    ++Driver->Stats.RejectedRemoteCalls;
    RefuseInput(Connection, FString::Printf("remote call %s: %s", *Described(), Why));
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
  const TArray<UFunction*>& Functions = FunctionTableOf(Target->GetClass());
  // A number past the table leaves Function null, which the next check refuses; the message then
  // shows the number, such as "#12".
  if (Number < Functions.size()) Function = Functions[Number];
  const EFunctionFlags Wanted = bServer ? FUNC_NetServer : static_cast<EFunctionFlags>(FUNC_NetClient | FUNC_NetMulticast);
  if (!Function || !Function->HasAnyFunctionFlags(FUNC_Net) || !Function->HasAnyFunctionFlags(Wanted)) {
    Reject(bServer ? "it is not a server function." : "it is not a client function.");
    return;
  }
  if (bServer) {
    AActor* Owner = OwningActorOf(Target);
    // Knowing an object is not enough, since clients also have actors of other players open. For a
    // sub-object, the actor it belongs to must be owned.
    if (!Owner || !Connection->OwnsActor(Owner)) {
      ++Driver->Stats.RejectedRemoteCalls;
      RefuseInput(Connection, FString::Printf("remote call %s on %s: the sending connection does not own it.",
                                              *Function->GetName(), *Target->GetName()));
      return;
    }
  }
  QD::Net::FParmsBlock Parms(Function);
  FBitReader Args(ArgsBits.GetData(), ArgsBits.GetNumBits());
  // Args is a new reader over the copied bits, so the packet reader's setting has to be handed on.
  Args.SetLookUpNamesOnly(Ar.LooksUpNamesOnly());
  FConnectionPackageMap Map(*this, Connection);
  FNetSerializeContext Ctx{&Map};
  // What the arguments may take in memory: a fixed multiple of the packet they came in.
  Ctx.MemoryLeft = MaxArgumentBytesPerPacketByte * std::max<int64>(Ar.GetNumBits() / 8, MinArgumentAllowanceBytes);
  FNetPropertySerializer::ReadParms(Args, Function, Parms.Get(), Ctx);
  // Checked before Invoke, so the function never runs with arguments that were only partly read.
  if (Args.IsError()) {
    Reject("its arguments are malformed.");
    return;
  }
  // The writer's block holds exactly the arguments; anything left over is not a call we wrote.
  if (Args.GetBitsLeft() != 0) {
    Reject("its argument block does not match the function.");
    return;
  }
  // Must be a named local: an unnamed temporary would be gone before Invoke runs.
  FScopedRemoteCallConnection Caller(Connection);
  Function->Invoke(Target, Parms.Get());
}
