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
constexpr int64 MinArgumentAllowanceBytes = 64;
}  // namespace

// ---- Remote calls --------------------------------------------------------------------------

void UNetDriver::ProcessRemoteFunction(AActor* Actor, UFunction* Function, void* Parms, UObject* SubObject) {
  if (!IsValid(Actor) || !Function) return;
  UObject* Target = SubObject ? SubObject : Actor;
  if (bIsServer) {
    if (Function->HasAnyFunctionFlags(FUNC_NetMulticast)) {
      for (UNetConnection* Connection : ClientConnections) {
        if (Connection->GetConnectionState() != ENetConnectionState::Open) continue;
        const FNetworkGUID GUID = Internals->FindGUID(Actor);
        const bool bOpen = GUID && Connection->GetState().ActorChannels.contains(GUID);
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
  if (!GUID || (Driver->IsServer() && !Connection->GetState().KnownGUIDs.contains(GUID))) return;
  FBitWriter Msg;
  WriteMessageType(Msg, ENetMessage::RemoteCall);
  uint32 GUIDValue = GUID;
  FName Name = Function->GetFName();
  Msg.SerializeIntPacked(GUIDValue);
  Msg << Name;
  FBitWriter Args;
  FConnectionPackageMap Map(*this, Connection);
  FNetSerializeContext Ctx{&Map};
  FNetPropertySerializer::WriteParms(Args, Function, Parms, Ctx);
  WriteBlock(Msg, Args);
  FNetConnectionState& State = Connection->GetState();
  if (Function->HasAnyFunctionFlags(FUNC_NetReliable)) {
    State.Reliable.AppendBits(Msg);
  } else {
    State.Unreliable.push_back(std::move(Msg));
  }
}

void FNetDriverInternals::ReceiveRemoteCall(UNetConnection* Connection, FBitReader& Ar) {
  uint32 GUID = 0;
  FName Name;
  Ar.SerializeIntPacked(GUID);
  Ar << Name;
  FBitWriter ArgsBits;
  if (!ReadBlock(Ar, ArgsBits)) return;
  const bool bServer = Driver->IsServer();
  auto Reject = [&](const char* Why) {
    ++Driver->Stats.RejectedRemoteCalls;
    RefuseInput(Connection, FString::Printf("remote call %s: %s", *EscapePeerText(Name.ToString()), Why));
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
  UFunction* Function = Target->FindFunction(Name);
  const EFunctionFlags Wanted = bServer ? FUNC_NetServer : static_cast<EFunctionFlags>(FUNC_NetClient | FUNC_NetMulticast);
  if (!Function || !Function->HasAnyFunctionFlags(FUNC_Net) || !Function->HasAnyFunctionFlags(Wanted)) {
    Reject(bServer ? "it is not a server function." : "it is not a client function.");
    return;
  }
  if (bServer) {
    AActor* Owner = OwningActorOf(Target);
    if (!Owner || !Connection->OwnsActor(Owner)) {
      ++Driver->Stats.RejectedRemoteCalls;
      RefuseInput(Connection, FString::Printf("remote call %s on %s: the sending connection does not own it.",
                                              *Name.ToString(), *Target->GetName()));
      return;
    }
  }
  QD::Net::FParmsBlock Parms(Function);
  FBitReader Args(ArgsBits.GetData(), ArgsBits.GetNumBits());
  Args.SetLookUpNamesOnly(Ar.LooksUpNamesOnly());
  FConnectionPackageMap Map(*this, Connection);
  FNetSerializeContext Ctx{&Map};
  // What the arguments may take in memory: a fixed multiple of the packet they came in.
  Ctx.MemoryLeft = MaxArgumentBytesPerPacketByte * std::max<int64>(Ar.GetNumBits() / 8, MinArgumentAllowanceBytes);
  FNetPropertySerializer::ReadParms(Args, Function, Parms.Get(), Ctx);
  if (Args.IsError()) {
    Reject("its arguments are malformed.");
    return;
  }
  // The writer's block holds exactly the arguments; anything left over is not a call we wrote.
  if (Args.GetBitsLeft() != 0) {
    Reject("its argument block does not match the function.");
    return;
  }
  FScopedRemoteCallConnection Caller(Connection);
  Function->Invoke(Target, Parms.Get());
}
