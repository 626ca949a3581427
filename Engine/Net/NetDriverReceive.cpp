/*
 * Takes in everything the peers sent since the last frame and acts on it. TickDispatch admits new
 * links on a server, drains each link, and hands packets to ReceivePacket, which joins split ones
 * and passes whole ones to ProcessPacket; that checks each message against the side and login
 * state before calling its handler. Login runs Hello, Challenge, Login, Welcome, with the answers
 * gathered in the connection's Reliable writer. On a client, actor messages spawn or pair objects
 * and map them to GUIDs, then write their properties, and only then run the OnRep_ handlers.
 * Handlers report bad input by setting the reader's error, which ends the packet.
 */
#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "Net/NetConnection.h"
#include "Net/NetDriver.h"
#include "Net/NetDriverInternals.h"
#include "Net/NetPropertySerializer.h"
#include "Net/NetTransport.h"
#include "Net/NetworkHooks.h"
#include "Net/RemoteCall.h"
#include "Object/Class.h"
#include "Object/Property.h"
#include "Object/RepNotify.h"
#include "Object/UObjectGlobals.h"
#include "World/ActorComponent.h"
#include "World/Actor.h"
#include "World/Level.h"
#include "World/World.h"

using namespace QD::Net;

namespace {

// A copy of a property's value (every element), for OnRep_ handlers that compare or take it.
class FValueCopy {
 public:
  // Takes raw storage for the value, then constructs and fills it element by element. Size and
  // alignment are raised to at least 1 so that the aligned allocation gets usable arguments.
  FValueCopy(const FProperty* InProperty, const void* Container) : Property(InProperty) {
    Align = static_cast<std::size_t>(Property->GetMinAlignment() > 0 ? Property->GetMinAlignment() : 1);
    Memory = ::operator new(static_cast<std::size_t>(Property->GetSize() > 0 ? Property->GetSize() : 1),
                            std::align_val_t(Align));
    for (int32 E = 0; E < Property->ArrayDim; ++E) {
      // Each element is constructed before it is copied into, because raw memory holds no value to
      // assign over.
      Property->InitializeValue(At(E));
      Property->CopySingleValue(At(E), Property->ContainerPtrToValuePtr<void>(Container, E));
    }
  }
  // Destroys the elements before their storage goes. Memory from the aligned operator new must be
  // freed by the aligned delete with the same alignment, which is why Align is kept.
  ~FValueCopy() {
    for (int32 E = 0; E < Property->ArrayDim; ++E) Property->DestroyValue(At(E));
    ::operator delete(Memory, std::align_val_t(Align));
  }
  // The object owns Memory; a plain member copy would destroy the same elements and free the same
  // block twice.
  FValueCopy(const FValueCopy&) = delete;
  FValueCopy& operator=(const FValueCopy&) = delete;
  void* At(int32 Element) const { return static_cast<uint8*>(Memory) + Element * Property->GetElementSize(); }
  bool Matches(const void* Container) const {
    for (int32 E = 0; E < Property->ArrayDim; ++E) {
      if (!Property->Identical(At(E), Property->ContainerPtrToValuePtr<void>(Container, E))) return false;
    }
    return true;
  }

 private:
  // Borrowed, and needed again by the destructor, so the property must outlive the copy.
  const FProperty* Property;
  std::size_t Align = 1;
  void* Memory = nullptr;
};

}  // namespace

// The OnRep_ handlers one object owes after an update, with the values from before it.
struct FPendingNotify {
  const FRepLayoutCmd* Cmd = nullptr;
  // Null for properties read through a delta function: no copy is taken of them, and their handler
  // gets a null old value.
  std::unique_ptr<FValueCopy> Old;
};
// The object is held weakly because handlers run after the whole update is read, and an earlier
// handler may have destroyed it by then.
struct FObjectNotifies {
  FWeakObjectPtr Object;
  TArray<FPendingNotify> Notifies;
};

// ---- Packets -----------------------------------------------------------------------------

void UNetDriver::TickDispatch(float DeltaSeconds) {
  // Set before any packet is read: ReceivePingEcho uses it as the most it will believe of the hold
  // a client reports.
  Internals->FrameSeconds = std::max(0.0, double(DeltaSeconds));
  if (bIsServer && Listener) Internals->Handshake.AcceptLinks();
  // The loop walks its own copy of the list, so handlers that add or remove connections do not
  // disturb it. On a client the one entry may be null.
  TArray<UNetConnection*> Connections = bIsServer ? ClientConnections : TArray<UNetConnection*>{ServerConnection};
  for (UNetConnection* Connection : Connections) {
    if (!Connection || Connection->IsClosed()) continue;
    TArray<FNetPacket> Packets;
    Connection->Link->Receive(Packets);
    // The whole batch is counted before TickStats and before any packet is handled, so the figures
    // include packets dropped because an earlier one closed the connection.
    for (const FNetPacket& Packet : Packets) Connection->RecordReceivedPacket(Packet.Data.size());
    Connection->TickStats(DeltaSeconds);
    for (FNetPacket& Packet : Packets) {
      if (Connection->IsClosed()) break;
      // What a peer sends must never end the frame: a failure inside ends the connection.
      try {
        Internals->ReceivePacket(Connection, Packet);
      } catch (const std::exception& Error) {
        Internals->CloseForFault(Connection, FString::Printf("failed to read a packet: %s", Error.what()));
      }
    }
    // Looked at only after the received packets are handled, so a Disconnect that arrived just
    // before the link went down still gets its reason read.
    if (!Connection->Link->IsOpen() && !Connection->IsClosed()) {
      UE_LOG(LogNet, Log, "Connection closed by the peer.");
      if (bIsServer) NotifyLogout(Connection);
      Connection->Close();
    }
  }
  // Both time checks come after the packets, so a login or any other traffic that arrived this
  // frame still counts in time.
  if (bIsServer) Internals->Handshake.CloseSilentConnections();
  Internals->CheckTimeouts();
}

// Reliable packets whose first byte marks them as parts are collected in Reassembly until the last
// part arrives; the joined bytes are then processed like a packet that came whole. Everything else
// goes straight through.
void FNetDriverInternals::ReceivePacket(UNetConnection* Connection, FNetPacket& Packet) {
  FNetConnectionState& State = Connection->GetState();
  // Any packet counts as a sign of life, even one that turns out to be malformed.
  State.LastReceiveTime = Driver->GetClockSeconds();
  const bool bPart = Packet.Lane == ENetLane::Reliable && !Packet.Data.empty() &&
                     (Packet.Data[0] == static_cast<uint8>(ENetMessage::Fragment) ||
                      Packet.Data[0] == static_cast<uint8>(ENetMessage::LastFragment));
  if (!bPart) {
    // A whole reliable packet in the middle of a split one means that its remaining parts will not
    // follow. Unreliable packets may arrive in between and leave the collected parts alone.
    if (Packet.Lane == ENetLane::Reliable && !State.Reassembly.empty()) {
      CloseForFault(Connection, "A split packet was cut short.");
      return;
    }
    ProcessPacket(Connection, Packet);
    return;
  }
  // The type byte of each part is not stored, hence the 1 taken off; a part is never empty, so
  // this cannot wrap. With 900 bytes held, a part of 201 bytes makes 1100, which a limit of 1100
  // still accepts. The test comes before the insert, so the buffer never grows past the limit.
  if (State.Reassembly.size() + Packet.Data.size() - 1 > Driver->GetSettings().MaxReassembledBytes) {
    CloseForFault(Connection, "A split packet is too large.");
    return;
  }
  State.Reassembly.insert(State.Reassembly.end(), Packet.Data.begin() + 1, Packet.Data.end());
  if (Packet.Data[0] == static_cast<uint8>(ENetMessage::Fragment)) return;
  FNetPacket Whole;
  Whole.Lane = ENetLane::Reliable;
  Whole.Data = std::move(State.Reassembly);
  // A moved-from array is only sure to be valid, not empty, and the test for a cut-short packet
  // relies on an empty one. It is done before processing so that the next split packet starts
  // afresh.
  State.Reassembly.clear();
  ProcessPacket(Connection, Whole);
}

// Closes connections that have been silent too long. A server checks only open ones, since those
// waiting to log in are held to the login timeout by CloseSilentConnections; a client checks its
// connection in every state but closed.
void FNetDriverInternals::CheckTimeouts() {
  const double Now = Driver->GetClockSeconds();
  const double Timeout = Driver->GetSettings().ConnectionTimeoutSeconds;
  // Gathered first, so that closing one does not happen while the driver's own list is being
  // walked.
  TArray<UNetConnection*> Connections;
  if (Driver->IsServer()) {
    for (UNetConnection* Connection : Driver->ClientConnections) {
      if (Connection->GetConnectionState() == ENetConnectionState::Open) Connections.push_back(Connection);
    }
  } else if (Driver->ServerConnection && !Driver->ServerConnection->IsClosed()) {
    Connections.push_back(Driver->ServerConnection);
  }
  for (UNetConnection* Connection : Connections) {
    if (Now - Connection->GetState().LastReceiveTime >= Timeout) CloseForFault(Connection, "The connection timed out.");
  }
}

// Turns new links into pending connections within three limits: the total waiting, the number per
// address, and a reserve kept for addresses with none waiting. The counts are taken afresh from
// the connection list on each call that finds new links.
void FNetHandshake::AcceptLinks() {
  TArray<std::shared_ptr<INetLink>> NewLinks;
  Driver->Listener->AcceptNewLinks(NewLinks);
  if (NewLinks.empty()) return;
  const FNetDriverSettings& Settings = Driver->GetSettings();
  const double Now = Driver->GetClockSeconds();
  int32 Pending = 0;
  // Connections waiting to log in by the address of their peer (links without one count alone).
  TMap<FString, int32> PendingByHost;
  for (UNetConnection* Connection : Driver->ClientConnections) {
    if (Connection->GetConnectionState() != ENetConnectionState::Pending) continue;
    ++Pending;
    if (FString Host = Connection->Link->GetPeerHost(); !Host.empty()) ++PendingByHost[Host];
  }
  int32 Refused = 0;
  FString BusyHost;
  FString NewcomerTurnedAway;
  // With 64 allowed and a reserve of 16, an address that already has one waiting is refused once
  // 48 are pending, while a new address is let in until 64. The clamp keeps the reduced limit from
  // falling below zero or rising above the full one.
  const int32 Reserve = std::clamp(Settings.PendingConnectionsReserve, 0, Settings.MaxPendingConnections);
  for (auto& Link : NewLinks) {
    const FString Host = Link->GetPeerHost();
    // The lookup adds a zero count for an address not seen yet. The pointer is used only within
    // this pass, before another lookup could move the entry. Links without an address skip the
    // per-address limits.
    int32* FromHost = Host.empty() ? nullptr : &PendingByHost[Host];
    const bool bHostFull = FromHost && *FromHost >= Settings.MaxPendingConnectionsPerAddress;
    // An address already waiting to log in may not take the reserve.
    const bool bWaiting = FromHost && *FromHost > 0;
    const int32 Limit = bWaiting ? Settings.MaxPendingConnections - Reserve : Settings.MaxPendingConnections;
    if (Pending >= Limit || bHostFull) {
      Link->Close();
      ++Refused;
      if (bHostFull) BusyHost = Host;
      if (!bWaiting && !Host.empty()) NewcomerTurnedAway = Host;
      continue;
    }
    UNetConnection* Connection = Driver->CreateConnection(std::move(Link));
    // The login timeout runs from OpenedTime. All three times start at now so that the new
    // connection does not look long silent.
    Connection->GetState().OpenedTime = Now;
    Connection->GetState().LastReceiveTime = Now;
    Connection->GetState().LastSendTime = Now;
    Driver->ClientConnections.push_back(Connection);
    // Counted at once, so that links arriving together in one frame are held to the limits among
    // themselves too.
    ++Pending;
    if (FromHost) ++*FromHost;
  }
  if (Refused == 0) return;
  // Refusals add up across calls until a warning reports them. With a window of 10 seconds and a
  // warning at 0, 5 refusals at second 4 stay unlogged, and 2 more at second 12 give one warning
  // of 7.
  RefusedLinks += Refused;
  if (!NewcomerTurnedAway.empty()) LastNewcomerTurnedAway = NewcomerTurnedAway;
  // A negative time means that no warning has been given yet, so the first refusal is logged at
  // once.
  if (LastLinkRefusalWarning < 0.0 || Now - LastLinkRefusalWarning >= Settings.RefusalWindowSeconds) {
    // Only a flood from many addresses keeps out one that was waiting for nothing: likely a player.
    if (!LastNewcomerTurnedAway.empty()) {
      UE_LOG(LogNet, Warning, "Turned away a connection from %s, which had none waiting to log in: %d connections are.",
             *EscapePeerText(LastNewcomerTurnedAway), Pending);
      LastNewcomerTurnedAway.clear();
    }
    if (!BusyHost.empty()) {
      UE_LOG(LogNet, Warning, "Refused %d new connections: %s has %d waiting to log in already.", RefusedLinks,
             *EscapePeerText(BusyHost), PendingByHost[BusyHost]);
    } else {
      UE_LOG(LogNet, Warning, "Refused %d new connections: %d are waiting to log in already.", RefusedLinks, Pending);
    }
    LastLinkRefusalWarning = Now;
    RefusedLinks = 0;
  }
}

// Ends connections that stay pending past the login timeout. It measures from the opening, not
// from the last packet, so a peer cannot stretch the time by sending something now and then.
void FNetHandshake::CloseSilentConnections() {
  const FNetDriverSettings& Settings = Driver->GetSettings();
  const double Now = Driver->GetClockSeconds();
  for (UNetConnection* Connection : Driver->ClientConnections) {
    if (Connection->GetConnectionState() != ENetConnectionState::Pending) continue;
    if (Now - Connection->GetState().OpenedTime < Settings.LoginTimeoutSeconds) continue;
    UE_LOG(LogNet, Log, "Closing %s: it did not log in within %.1f seconds.", *Net.Describe(Connection), Settings.LoginTimeoutSeconds);
    Net.SendDisconnect(Connection, "The login timed out.");
  }
}

// Reads messages one after another until the packet runs out, an End message comes, the reader
// fails or the connection closes. Messages carry no length here, so after an error the start of
// the next one is unknown and the rest must be dropped.
void FNetDriverInternals::ProcessPacket(UNetConnection* Connection, const FNetPacket& Packet) {
  FBitReader Ar(Packet.Data.data(), static_cast<int64>(Packet.Data.size()) * 8);
  // Names a client sends are looked up, never added.
  Ar.SetLookUpNamesOnly(Driver->IsServer());
  bool bFirst = true;
  // A type takes 8 bits; fewer can only be what fills up the last byte. If the last message ends
  // at bit 13 of a two-byte packet, the 3 bits left are not read. A handler may also have closed
  // the connection, which ends the loop.
  while (Ar.GetBitsLeft() >= 8 && !Connection->IsClosed()) {
    uint8 Type = 0;
    Ar << Type;
    const bool bFirstMessage = std::exchange(bFirst, false);
    const ENetMessage Message = static_cast<ENetMessage>(Type);
    if (Message == ENetMessage::End) break;
    const bool bServer = Driver->IsServer();
    // A peer may only send what its side sends (a client that has not logged in only its
    // login); anything else ends the packet.
    bool bAllowed = false;
    switch (Message) {
      case ENetMessage::Hello:
      case ENetMessage::Login:
        bAllowed = bServer;
        break;
      case ENetMessage::RemoteCall:
        // A client takes calls from its server in any state; a server takes them only after the
        // login.
        bAllowed = !bServer || Connection->GetConnectionState() == ENetConnectionState::Open;
        break;
      case ENetMessage::KeepAlive:
      case ENetMessage::Disconnect:
        bAllowed = true;
        break;
      case ENetMessage::Sequence:
        // Allowed only as the first message, where NumberUnreliable puts it, so one packet cannot
        // be counted several times.
        bAllowed = bFirstMessage && Packet.Lane == ENetLane::Unreliable;
        break;
      case ENetMessage::PingEcho:
        bAllowed = bServer && Connection->GetConnectionState() == ENetConnectionState::Open;
        break;
      case ENetMessage::PingStamp:
        bAllowed = !bServer;
        break;
      case ENetMessage::Welcome:
      case ENetMessage::Refused:
      case ENetMessage::Actor:
      case ENetMessage::DestroyActor:
      case ENetMessage::CloseActor:
      case ENetMessage::Challenge:
        bAllowed = !bServer;
        break;
      // Types not named above stay refused. This includes the split markers, so a joined packet
      // cannot contain another split one.
      default:
        break;
    }
    if (!bAllowed) {
      Ar.SetError();
      break;
    }
    switch (Message) {
      case ENetMessage::Hello:
        Handshake.HandleHello(Connection, Ar);
        break;
      case ENetMessage::Login:
        Handshake.HandleLogin(Connection, Ar);
        break;
      case ENetMessage::Challenge:
        Handshake.HandleChallenge(Connection, Ar);
        break;
      // Nothing to do: ReceivePacket has already noted the time of arrival, which is what holds
      // off the timeout.
      case ENetMessage::KeepAlive:
        break;
      case ENetMessage::Sequence:
        ReceiveSequence(Connection, Ar);
        break;
      case ENetMessage::PingStamp:
        ReceivePingStamp(Connection, Ar);
        break;
      case ENetMessage::PingEcho:
        ReceivePingEcho(Connection, Ar);
        break;
      case ENetMessage::Disconnect: {
        FString Reason;
        Ar << Reason;
        if (Ar.IsError()) break;
        if (bServer) {
          UE_LOG(LogNet, Log, "%s disconnected: %s", *Describe(Connection), *EscapePeerText(Reason, 256));
          // A connection still waiting to log in has no login to undo.
          if (Connection->GetConnectionState() == ENetConnectionState::Open) Driver->NotifyLogout(Connection);
        } else {
          UE_LOG(LogNet, Warning, "The server closed the connection: %s", *EscapePeerText(Reason, 256));
        }
        // An empty reason gets a placeholder, so a non-empty field shows that the peer ended the
        // connection even if it did not say why.
        Connection->PeerCloseReason = Reason.empty() ? FString("(no reason)") : Reason;
        Connection->Close();
        break;
      }
      case ENetMessage::Welcome:
        Handshake.bWelcomed = true;
        Connection->State = ENetConnectionState::Open;
        break;
      case ENetMessage::Refused: {
        FString Reason;
        Ar << Reason;
        UE_LOG(LogNet, Warning, "The server refused the login: %s", *EscapePeerText(Reason, 256));
        Connection->PeerCloseReason = Reason.empty() ? FString("(no reason)") : Reason;
        Connection->Close();
        break;
      }
      case ENetMessage::Actor:
        Client.ReceiveActor(Ar);
        break;
      case ENetMessage::DestroyActor:
        Client.ReceiveDestroy(Ar, true);
        break;
      case ENetMessage::CloseActor:
        Client.ReceiveDestroy(Ar, false);
        break;
      case ENetMessage::RemoteCall:
        ReceiveRemoteCall(Connection, Ar);
        break;
      case ENetMessage::End:
      case ENetMessage::Fragment:
      case ENetMessage::LastFragment:
        break;
    }
    if (Ar.IsError()) break;
  }
  // Handlers return quietly after setting the error; it is counted here, once per packet. What
  // earlier messages in the packet did stays in effect.
  if (Ar.IsError()) {
    ++Driver->Stats.MalformedPackets;
    RefuseInput(Connection, "dropped the rest of a malformed packet.");
  }
}

void FNetHandshake::HandleHello(UNetConnection* Connection, FBitReader& Ar) {
  uint32 Version = 0;
  Ar << Version;
  if (Ar.IsError()) return;
  FNetConnectionState& State = Connection->GetState();
  // The challenge doubles as the mark that a Hello was taken: it is sent with its lowest bit set,
  // so it is never 0 afterwards, and 0 means that none was issued.
  if (Connection->GetConnectionState() != ENetConnectionState::Pending || State.Challenge != 0) {
    Net.RefuseInput(Connection, "a second Hello.");
    return;
  }
  if (Version != ProtocolVersion) {
    RefuseLogin(Connection, "The client speaks another protocol version.");
    return;
  }
  // The login must carry this number back: a peer that cannot read the server's replies (a
  // forged source address) never logs in.
  State.Challenge = Random() | 1;
  WriteMessageType(State.Reliable, ENetMessage::Challenge);
  uint64 Challenge = State.Challenge;
  State.Reliable.SerializeIntPacked64(Challenge);
}

// The client's half of the handshake: returns the server's number unchanged, followed by the join
// options, in the order HandleLogin reads them. The Login waits in the Reliable writer to be sent.
void FNetHandshake::HandleChallenge(UNetConnection* Connection, FBitReader& Ar) {
  uint64 Challenge = 0;
  Ar.SerializeIntPacked64(Challenge);
  if (Ar.IsError()) return;
  FBitWriter& Out = Connection->GetState().Reliable;
  WriteMessageType(Out, ENetMessage::Login);
  FString Options = JoinOptions;
  Out.SerializeIntPacked64(Challenge);
  Out << Options;
}

// Writes the reason, pushes it out and then closes. The send must come before the close, or the
// client would lose the connection without learning why.
void FNetHandshake::RefuseLogin(UNetConnection* Connection, const FString& Reason) {
  UE_LOG(LogNet, Warning, "Refused a login from %s: %s", *Net.Describe(Connection), *EscapePeerText(Reason, 256));
  FBitWriter& Out = Connection->GetState().Reliable;
  WriteMessageType(Out, ENetMessage::Refused);
  FString Copy = Reason;
  Out << Copy;
  Net.SendPending(Connection, /*bCheckBacklog=*/false);
  Connection->Close();
}

// Admits a client if it is still pending, answers the challenge, keeps its options within the
// length limit and satisfies the login handler. The checks run in that order, so the handler sees
// only logins that passed the others.
void FNetHandshake::HandleLogin(UNetConnection* Connection, FBitReader& Ar) {
  uint64 Challenge = 0;
  FString Options;
  Ar.SerializeIntPacked64(Challenge);
  Ar << Options;
  if (Ar.IsError()) return;
  if (Connection->GetConnectionState() != ENetConnectionState::Pending) {
    Net.RefuseInput(Connection, "a second login.");
    return;
  }
  FBitWriter& Out = Connection->GetState().Reliable;
  auto Refuse = [&](const FString& Reason) { RefuseLogin(Connection, Reason); };
  const uint64 Expected = Connection->GetState().Challenge;
  // 0 means that no Hello came first; without that test a login carrying 0 would match the unset
  // challenge.
  if (Expected == 0 || Challenge != Expected) {
    Refuse("The login does not answer the server's challenge.");
    return;
  }
  if (Options.size() > Driver->GetSettings().MaxJoinOptionsLength) {
    Refuse("The join options are too long.");
    return;
  }
  Connection->RequestOptions = Options;
  AActor* Owner = nullptr;
  // With a handler set, a null owner means refusal, with Error as the reason. Without one, the
  // login succeeds and the connection has no owning actor.
  if (Driver->LoginHandler) {
    FString Error;
    Owner = Driver->LoginHandler(World(), Connection, Options, Error);
    if (!Owner) {
      Refuse(Error.empty() ? FString("Login failed.") : Error);
      return;
    }
  }
  Connection->SetOwningActor(Owner);
  // Owner and state are set before PostLoginHandler runs, so it finds an open connection. Welcome
  // is written first too, so that anything the handler adds to the reliable data follows it.
  Connection->State = ENetConnectionState::Open;
  Connection->Link->MarkLoggedIn();
  WriteMessageType(Out, ENetMessage::Welcome);
  if (Driver->PostLoginHandler) Driver->PostLoginHandler(World(), Connection);
}
// ---- Client: actors ------------------------------------------------------------------------

void FNetClientReplication::ReceiveActor(FBitReader& Ar) {
  UWorld* W = World();
  uint32 ActorGUID = 0;
  Ar.SerializeIntPacked(ActorGUID);
  const bool bOpening = Ar.ReadBit();
  FString ClassPath;
  FName Name;
  bool bStable = false, bConnectionOwner = false;
  FVector Location;
  FRotator Rotation;
  // Class, name, placement and ownership travel only when the actor is opened; later updates name
  // it by GUID alone. The same condition must guard the writing side, or the fields after it would
  // be read from the wrong bits.
  if (bOpening) {
    Ar << ClassPath << Name;
    bStable = Ar.ReadBit();
    bConnectionOwner = Ar.ReadBit();
    Ar << Location.X << Location.Y << Location.Z << Rotation.Pitch << Rotation.Yaw << Rotation.Roll;
  }
  uint32 RoleValue = ROLE_SimulatedProxy;
  const bool bRoleChanged = Ar.ReadBit();
  if (bRoleChanged) Ar.SerializeInt(RoleValue, ROLE_MAX);
  // All fields up to here are read before anything is spawned or changed, so a message cut short
  // in this part leaves the world as it was.
  if (Ar.IsError() || !W) return;

  AActor* Actor = nullptr;
  bool bSpawnedHere = false;
  if (bOpening) {
    UClass* Class = ResolveClassPath(ClassPath);
    if (!Class || !Class->IsChildOf(AActor::StaticClass()) || !Class->CanBeInstantiated()) {
      UE_LOG(LogNet, Warning, "Cannot open actor %s: unknown actor class %s.", *EscapePeerText(Name.ToString()),
             *EscapePeerText(ClassPath, 256));
    } else if (bStable) {
      // Each machine made this actor itself under the same name: pair them.
      AActor* Found = W->PersistentLevel ? Cast<AActor>(StaticFindObjectFast(AActor::StaticClass(), W->PersistentLevel, Name))
                                         : nullptr;
      if (Found && Found->GetClass() != Class) {
        UE_LOG(LogNet, Warning, "Cannot pair actor %s: it is a %s here and a %s on the server.", *EscapePeerText(Name.ToString()),
               *Found->GetClass()->GetName(), *Class->GetName());
      } else if (Found) {
        Actor = Found;
      } else {
        FActorSpawnParameters Params;
        Params.Name = Name;
        // A stable actor is paired by name, so it must get exactly this one or not be spawned at
        // all. In the other branch the name is only a wish, because the GUID identifies the actor
        // from then on.
        Params.NameMode = ESpawnActorNameMode::Required_ReturnNull;
        Params.bRemoteOwned = true;
        Params.bNoFail = true;
        Actor = W->SpawnActor(Class, &Location, &Rotation, Params);
        bSpawnedHere = Actor != nullptr;
      }
    } else {
      FActorSpawnParameters Params;
      Params.Name = Name;
      Params.NameMode = ESpawnActorNameMode::Requested;
      Params.bRemoteOwned = true;
      Params.bNoFail = true;
      Actor = W->SpawnActor(Class, &Location, &Rotation, Params);
      bSpawnedHere = Actor != nullptr;
    }
    if (Actor) {
      Net.MapGUID(ActorGUID, Actor);
      // Only objects made here for the server are recorded. A paired actor is not, which is how
      // ReceiveDestroy knows to leave it in the world.
      if (bSpawnedHere) NetCreated.insert(ActorGUID);
      if (bConnectionOwner && Driver->ServerConnection) Driver->ServerConnection->SetOwningActor(Actor);
    }
  } else {
    // May be null, if the opening failed or the actor has gone since. The blocks below are still
    // read, to bring the reader to the end of the message.
    Actor = Cast<AActor>(FindObject(ActorGUID));
  }
  if (Actor && bRoleChanged) {
    Actor->SetRole(static_cast<ENetRole>(RoleValue));
    Actor->SetRemoteRoleForBackwardsCompat(ROLE_Authority);
  }

  // Object blocks: the actor, its replicated components and sub-objects.
  TArray<FObjectNotifies> Notifies;
  // A set bit comes before each block and a clear one ends the list.
  while (!Ar.IsError() && Ar.ReadBit()) {
    uint32 ObjectGUID = 0;
    Ar.SerializeIntPacked(ObjectGUID);
    const bool bNew = Ar.ReadBit();
    FString ObjectClassPath;
    FName ObjectName;
    uint32 OuterGUID = 0;
    const bool bIsActor = ObjectGUID == ActorGUID;
    if (bNew && !bIsActor) {
      Ar << ObjectClassPath << ObjectName;
      Ar.SerializeIntPacked(OuterGUID);
    }
    // Each block is lifted out whole, so an unknown target or malformed properties cost only that
    // block and the reader already stands at the next one.
    FBitWriter Block;
    if (!ReadBlock(Ar, Block)) break;

    UObject* Target = nullptr;
    if (bIsActor) {
      Target = Actor;
    } else if (bNew && Actor) {
      UObject* Outer = FindObject(OuterGUID);
      if (!Outer) Outer = Actor;
      UClass* Class = ResolveClassPath(ObjectClassPath);
      // Looked up before creating, so that a sub-object this machine already has under that name
      // is paired rather than made twice. The class must match exactly, since properties are
      // addressed by their index in the class's layout.
      UObject* Found = StaticFindObjectFast(UObject::StaticClass(), Outer, ObjectName);
      if (!Class || !Class->CanBeInstantiated()) {
        UE_LOG(LogNet, Warning, "Cannot create sub-object %s: unknown class %s.", *EscapePeerText(ObjectName.ToString()),
               *EscapePeerText(ObjectClassPath, 256));
      } else if (Found && Found->GetClass() != Class) {
        UE_LOG(LogNet, Warning, "Cannot pair sub-object %s: it is a %s here and a %s on the server.",
               *EscapePeerText(ObjectName.ToString()), *Found->GetClass()->GetName(), *Class->GetName());
      } else if (Found) {
        Target = Found;
      } else if (Class->IsChildOf(UActorComponent::StaticClass())) {
        auto* Component = NewObject<UActorComponent>(Actor, Class, ObjectName);
        if (Component) {
          // Registered before its properties are read, so the values and handlers reach a
          // component that is already registered.
          Component->RegisterComponent();
          NetCreated.insert(ObjectGUID);
        }
        Target = Component;
      } else {
        Target = NewObject<UObject>(Outer, Class, ObjectName);
        if (Target) NetCreated.insert(ObjectGUID);
      }
      if (Target) {
        Net.MapGUID(ObjectGUID, Target);
        // Listed under its actor so that ReceiveDestroy can unmap it along with the actor; adding
        // it once is enough if the same sub-object is announced again.
        AddUnique(ActorSubObjects[ActorGUID], ObjectGUID);
      }
    } else if (!bNew) {
      Target = FindObject(ObjectGUID);
    }
    if (!Target) continue;
    FBitReader BlockReader(Block.GetData(), Block.GetNumBits());
    // A failure is only logged: values read before it stay, and their handlers still run.
    if (!ReadProperties(BlockReader, Target, Driver->ServerConnection, Notifies)) {
      UE_LOG(LogNet, Warning, "Malformed properties for %s.", *EscapePeerText(Target->GetName()));
    }
  }
  // Every value of the update is in place: now the handlers, object by object.
  for (FObjectNotifies& Pending : Notifies) RunNotifies(Pending);
  Notifies.clear();
  uint32 NumRemoved = 0;
  Ar.SerializeIntPacked(NumRemoved);
  // The count comes from the packet, so the loop also stops at the first read error instead of
  // running through a number the data does not back up.
  for (uint32 I = 0; I < NumRemoved && !Ar.IsError(); ++I) {
    uint32 RemovedGUID = 0;
    Ar.SerializeIntPacked(RemovedGUID);
    const bool bDestroyed = Ar.ReadBit();
    if (Ar.IsError()) break;
    // A sub-object that still exists on the server is destroyed here only if it was created for
    // replication; one this machine made itself is merely unmapped.
    if (bDestroyed || NetCreated.contains(RemovedGUID)) DestroyNetObject(RemovedGUID);
    // Must follow the destruction, which finds the object by this GUID.
    Net.UnmapGUID(RemovedGUID);
    if (auto It = ActorSubObjects.find(ActorGUID); It != ActorSubObjects.end()) RemoveAll(It.value(), RemovedGUID);
  }
  // Runs once, for an actor spawned by this message, after its first values and handlers. A
  // handler may have destroyed it, hence the validity test.
  if (bSpawnedHere && Actor && IsValid(Actor)) Actor->PostNetInit();
}

// Destroys the object behind a GUID in the way its kind needs. The GUID leaves NetCreated even if
// the object is already gone, so no stale record stays; the caller does the unmapping.
void FNetClientReplication::DestroyNetObject(FNetworkGUID GUID) {
  UObject* Object = FindObject(GUID);
  NetCreated.erase(GUID);
  if (!IsValid(Object)) return;
  if (auto* Actor = Cast<AActor>(Object)) {
    Actor->Destroy(true);
  } else if (auto* Component = Cast<UActorComponent>(Object)) {
    Component->DestroyComponent();
  } else {
    Object->MarkAsGarbage();
  }
}

void FNetClientReplication::ReceiveDestroy(FBitReader& Ar, bool bDestroyed) {
  uint32 GUID = 0;
  Ar.SerializeIntPacked(GUID);
  if (Ar.IsError()) return;
  // The sub-objects are only forgotten here, not destroyed one by one. The entry is erased after
  // the loop, which walks the list stored in it.
  if (auto It = ActorSubObjects.find(GUID); It != ActorSubObjects.end()) {
    for (FNetworkGUID Sub : It->second) {
      if (NetCreated.contains(Sub)) NetCreated.erase(Sub);
      Net.UnmapGUID(Sub);
    }
    ActorSubObjects.erase(It);
  }
  // Actors this client made for itself (stable names) stay; the server only stops sending.
  const bool bOurs = NetCreated.contains(GUID);
  if (bOurs || bDestroyed) {
    if (bOurs) DestroyNetObject(GUID);
  }
  // Comes last because DestroyNetObject above still looks the actor up by this GUID.
  Net.UnmapGUID(GUID);
}

// Writes received values straight into the object and queues the handlers they call for in Out,
// without running any. Failures leave the loop by break rather than by return, so PostNetReceive
// still matches PreNetReceive and the handlers already owed are kept.
bool FNetClientReplication::ReadProperties(FBitReader& Ar, UObject* Object, UNetConnection* Connection,
                                         TArray<FObjectNotifies>& Out) {
  const FRepLayout& Layout = FRepLayout::Get(Object->GetClass());
  auto* Hooks = dynamic_cast<INetReplicationHooks*>(Object);
  if (Hooks) Hooks->PreNetReceive();
  TArray<FPendingNotify> Notifies;
  FConnectionPackageMap Map(Net, Connection);
  bool bOk = true;
  while (true) {
    uint32 Header = 0;
    Ar.SerializeIntPacked(Header);
    if (Ar.IsError()) {
      bOk = false;
      break;
    }
    // Indexes travel one higher so that 0 can end the list: a header of 3 means Cmds[2].
    if (Header == 0) break;
    const int32 Index = static_cast<int32>(Header) - 1;
    if (Index >= Num(Layout.Cmds)) {
      Ar.SetError();
      bOk = false;
      break;
    }
    const FRepLayoutCmd& Cmd = Layout.Cmds[static_cast<std::size_t>(Index)];
    if (Cmd.Delta) {
      FBitWriter DeltaBits;
      if (!ReadBlock(Ar, DeltaBits)) {
        bOk = false;
        break;
      }
      // The delta function gets a reader over its own block, so however much of it the function
      // reads, the next header is found in the right place.
      FBitReader Delta(DeltaBits.GetData(), DeltaBits.GetNumBits());
      FNetDeltaSerializeInfo Info;
      Info.Reader = &Delta;
      Info.Map = &Map;
      Info.Object = Object;
      if (!Cmd.Delta(Cmd.Property->ContainerPtrToValuePtr<void>(Object), Info) || Delta.IsError()) {
        bOk = false;
        break;
      }
      if (Cmd.RepNotify) Notifies.push_back({&Cmd, nullptr});
      continue;
    }
    std::unique_ptr<FValueCopy> Old;
    // Taken before ReadProperty overwrites the value, and only for properties with a handler, so
    // the others do not pay for a copy.
    if (Cmd.RepNotify) Old = std::make_unique<FValueCopy>(Cmd.Property, Object);
    FNetSerializeContext Ctx{&Map};
    FNetPropertySerializer::ReadProperty(Ar, Cmd.Property, Object, Ctx);
    if (Ar.IsError()) {
      bOk = false;
      break;
    }
    // Unless the condition is REPNOTIFY_Always, a value of 100 that arrives as 100 again calls
    // nothing; if 80 arrives, the handler is queued with 100 as the old value.
    if (Cmd.RepNotify && (Cmd.NotifyCondition == REPNOTIFY_Always || !Old->Matches(Object))) {
      // One notification per property per update, with the value from before the update.
      bool bQueued = false;
      // If one update takes a value from 5 to 6 and then to 7, the second copy, holding 6, is
      // dropped and the handler is given 5.
      for (const auto& Pending : Notifies) bQueued |= Pending.Cmd == &Cmd;
      if (!bQueued) Notifies.push_back({&Cmd, std::move(Old)});
    }
  }
  if (Hooks) Hooks->PostNetReceive();
  // Added even when no handler is owed, because RunNotifies also calls PostRepNotifies for each
  // object in the list.
  FObjectNotifies& Pending = Out.emplace_back();
  Pending.Object = Object;
  Pending.Notifies = std::move(Notifies);
  return bOk;
}

// Runs one object's handlers in the order their properties arrived. Any of them may destroy the
// object, so it is checked again before each call and before the closing hook.
void FNetClientReplication::RunNotifies(FObjectNotifies& Pending) {
  UObject* Object = Pending.Object.Get();
  if (!IsValid(Object)) return;
  for (FPendingNotify& Notify : Pending.Notifies) {
    if (!IsValid(Object)) return;
    // For an array property this points at the first element of the old copy; the others follow it
    // at the element size.
    CallRepNotify(Object, Notify.Cmd->RepNotify, Notify.Cmd->Property, Notify.Old ? Notify.Old->At(0) : nullptr);
  }
  if (auto* Hooks = dynamic_cast<INetReplicationHooks*>(Object); Hooks && IsValid(Object)) Hooks->PostRepNotifies();
}
