#include "Net/EnetTransport.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>

#include "Core/Threading.h"
#include "Net/NetTypes.h"

namespace {

// The two lanes, as ENet channels.
constexpr uint8 ReliableChannel = 0;
constexpr uint8 UnreliableChannel = 1;
// The driver's lanes; a peer must open at least these.
constexpr std::size_t NumChannels = 2;
// The server's greeting; peers that open it hear it.
constexpr uint8 GreetingChannel = 2;
constexpr std::size_t NumChannelsWithGreeting = 3;
// Sent with every connect: a server takes on only peers that speak this game's protocol.
constexpr enet_uint32 ConnectCode = 0x51444E31;  // "QDN1"
// A server answers a connect that carries ConnectCode with this challenge instead of a peer:
// "QDCH" and a cookie made from the source's address. The client connects again with the
// cookie as its connect's data, which only a source that receives at its address can know,
// so no peer is made for a connect from a forged or silent address.
constexpr uint8 ChallengeMagic[4] = {'Q', 'D', 'C', 'H'};
constexpr std::size_t ChallengeSize = sizeof(ChallengeMagic) + sizeof(enet_uint32);
// A cookie holds for this long (and the one of the window before).
constexpr int64 ChallengeWindowMilliseconds = 10000;
// A client answers this many challenges per connect at most: forged challenges cannot keep it
// reconnecting.
constexpr int32 MaxChallengeAnswers = 4;
// Events handled in one service, so that a flood cannot hold the frame.
constexpr int32 MaxEventsPerService = 4096;
constexpr int32 MaxPeersLimit = ENET_PROTOCOL_MAXIMUM_PEER_ID;

std::mutex GEnetMutex;
int32 GEnetUsers = 0;

// The host being serviced on this thread: ENet's datagram hook has no pointer of its own.
thread_local FEnetHostCore* GServicingCore = nullptr;

// Failures to read a datagram handled in one service before the rest waits for the next one.
constexpr int32 MaxReadFailuresPerService = 64;
// Addresses whose turned-away connects are counted one by one until the next warning.
constexpr std::size_t MaxCountedAddresses = 64;

// At most one warning of a kind per interval; what happens meanwhile is counted into the next.
struct FWarningLimiter {
  double LastWarning = -1.0;
  int32 Held = 0;

  // Counts Count occurrences; true when one may be logged now (OutHeld: how many others were
  // held back since the last warning).
  bool Note(uint32 IntervalMilliseconds, int32& OutHeld, int32 Count = 1) {
    const double Now = FPlatformTime::Seconds();
    if (LastWarning >= 0.0 && Now - LastWarning < IntervalMilliseconds * 1e-3) {
      Held += Count;
      return false;
    }
    OutHeld = Held + Count - 1;
    Held = 0;
    LastWarning = Now;
    return true;
  }
};

bool AcquireEnet() {
  std::lock_guard Lock(GEnetMutex);
  if (GEnetUsers == 0 && enet_initialize() != 0) return false;
  ++GEnetUsers;
  return true;
}

void ReleaseEnet() {
  std::lock_guard Lock(GEnetMutex);
  if (GEnetUsers > 0 && --GEnetUsers == 0) enet_deinitialize();
}

// A packet ENet no longer holds (sent unreliably, or acknowledged) leaves its link's backlog.
void OnPacketFreed(ENetPacket* Packet) {
  auto* Queued = static_cast<uint64*>(Packet->userData);
  if (Queued) *Queued -= std::min<uint64>(*Queued, Packet->dataLength);
}

FString DescribeHost(enet_uint32 Host) {
  ENetAddress Address{};
  Address.host = Host;
  char Text[64] = {};
  if (enet_address_get_host_ip(&Address, Text, sizeof(Text)) != 0) std::strcpy(Text, "?");
  return FString(Text);
}

FString DescribeAddress(const ENetAddress& Address) {
  return FString::Printf("%s:%u", *DescribeHost(Address.host), static_cast<unsigned>(Address.port));
}

// A server peer in ENet's handshake: it has sent its connect and not yet confirmed the answer.
bool IsInHandshake(const ENetPeer& Peer) {
  return Peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || Peer.state == ENET_PEER_STATE_CONNECTION_PENDING ||
         Peer.state == ENET_PEER_STATE_CONNECTION_SUCCEEDED;
}

// The datagram asks ENet for a new peer: it is addressed to no peer and starts with a whole
// connect (ENet makes peers from nothing else); OutConnectId is the connect's id.
bool IsNewPeerConnect(const uint8* Data, std::size_t Size, enet_uint32& OutConnectId, enet_uint32* OutData = nullptr,
                      enet_uint32* OutChannels = nullptr) {
  if (Size < sizeof(enet_uint16)) return false;
  enet_uint16 PeerField = 0;
  std::memcpy(&PeerField, Data, sizeof(PeerField));
  PeerField = ENET_NET_TO_HOST_16(PeerField);
  const enet_uint16 Flags = PeerField & ENET_PROTOCOL_HEADER_FLAG_MASK;
  const enet_uint16 PeerId = PeerField & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
  if (PeerId != ENET_PROTOCOL_MAXIMUM_PEER_ID) return false;
  const std::size_t HeaderSize = (Flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? sizeof(ENetProtocolHeader) : sizeof(enet_uint16);
  if (Size < HeaderSize + sizeof(ENetProtocolConnect)) return false;
  ENetProtocolConnect Connect;
  std::memcpy(&Connect, Data + HeaderSize, sizeof(Connect));
  if ((Connect.header.command & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT) return false;
  OutConnectId = Connect.connectID;
  if (OutData) *OutData = ENET_NET_TO_HOST_32(Connect.data);
  if (OutChannels) *OutChannels = ENET_NET_TO_HOST_32(Connect.channelCount);
  return true;
}

uint64 MixBits(uint64 X) {
  X += 0x9E3779B97F4A7C15ull;
  X = (X ^ (X >> 30)) * 0xBF58476D1CE4E5B9ull;
  X = (X ^ (X >> 27)) * 0x94D049BB133111EBull;
  return X ^ (X >> 31);
}

int64 SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool ResolveAddress(const FString& Host, int32 Port, ENetAddress& OutAddress, FString& OutError) {
  if (!QD::Net::IsValidHostName(Host)) {
    OutError = FString::Printf("'%s' is not a valid host name or address.", *Host.Left(64));
    return false;
  }
  if (Port < 0 || Port > 65535) {
    OutError = FString::Printf("%d is not a valid port.", Port);
    return false;
  }
  if (enet_address_set_host(&OutAddress, *Host) != 0) {
    OutError = FString::Printf("Could not resolve the host '%s'.", *Host);
    return false;
  }
  OutAddress.port = static_cast<enet_uint16>(Port);
  return true;
}

}  // namespace

// One ENet host with its peers, shared by the listener and the links it made (or by a
// client's one link), so that it lives while any of them does.
struct FEnetHostCore : std::enable_shared_from_this<FEnetHostCore> {
  ENetHost* Host = nullptr;
  FEnetSettings Settings;
  bool bServer = false;
  // Bytes each peer slot holds in ENet's queues; never resized, packets point into it.
  TArray<uint64> QueuedBytes;
  // Server: links of peers that connected since the driver last asked.
  TArray<std::shared_ptr<INetLink>> NewLinks;
  int32 RefusedConnects = 0;
  int32 TurnedAwayConnects = 0;
  // Connects turned away since the last warning about them, by address (the first few
  // addresses), and from any other.
  TMap<enet_uint32, int32> TurnedAwayByAddress;
  int32 TurnedAwayElsewhere = 0;
  FWarningLimiter TurnedAwayWarnings;
  FWarningLimiter RefusedWarnings;
  FWarningLimiter ReadFailureWarnings;
  // Server: the key of the connect cookies, from the system's random source; the challenges sent.
  uint64 ChallengeKey = [] {
    std::random_device Device;
    return (uint64(Device()) << 32) ^ uint64(Device());
  }();
  int32 ChallengesSent = 0;
  // Client: a challenge heard from the server and not answered yet, and the answers made.
  bool bChallengePending = false;
  enet_uint32 PendingCookie = 0;
  int32 ChallengesAnswered = 0;

  ~FEnetHostCore() {
    if (Host) {
      // Peers still connected hear at once that this end is gone.
      for (std::size_t I = 0; I < Host->peerCount; ++I) {
        ENetPeer& Peer = Host->peers[I];
        Peer.data = nullptr;
        if (Peer.state != ENET_PEER_STATE_DISCONNECTED && Peer.state != ENET_PEER_STATE_ZOMBIE) {
          enet_peer_disconnect_now(&Peer, 0);
        }
      }
      enet_host_destroy(Host);
    }
    ReleaseEnet();
  }

  uint64* CounterOf(const ENetPeer* Peer) {
    const std::ptrdiff_t Index = Peer - Host->peers;
    return Index >= 0 && static_cast<std::size_t>(Index) < QueuedBytes.size() ? &QueuedBytes[static_cast<std::size_t>(Index)]
                                                                              : nullptr;
  }

  void ApplyLimits() {
    Host->maximumPacketSize = Settings.MaxPacketSize;
    Host->maximumWaitingData = static_cast<std::size_t>(Settings.MaxInboxBytes);
    QueuedBytes.assign(Host->peerCount, 0);
  }

  void SetTimeouts(ENetPeer* Peer) const {
    const enet_uint32 Timeout = std::max<enet_uint32>(Settings.TimeoutMilliseconds, 1);
    enet_peer_timeout(Peer, 0, Timeout, Timeout);
  }

  void Service(uint32 TimeoutMilliseconds) {
    if (!Host) return;
    FEnetHostCore* const Outer = GServicingCore;
    GServicingCore = this;
    ENetEvent Event;
    int Result = enet_host_service(Host, &Event, TimeoutMilliseconds);
    int32 Failures = 0;
    for (int32 Handled = 0; Result != 0 && Handled < MaxEventsPerService; ++Handled) {
      if (Result > 0) {
        HandleEvent(Event);
      } else if (++Failures >= MaxReadFailuresPerService) {
        break;
      }
      // A datagram ENet could not read (one larger than its buffer, for one) ends that
      // service: the next one reads on.
      Result = enet_host_service(Host, &Event, 0);
    }
    GServicingCore = Outer;
    if (!bServer && bChallengePending) AnswerChallenge();
    if (int32 Held = 0; Failures > 0 && ReadFailureWarnings.Note(Settings.WarningIntervalMilliseconds, Held, Failures)) {
      UE_LOG(LogNet, Warning, "The network host could not read a datagram (too large, or a socket error)%s.",
             *HeldBack(Held, "such failures"));
    }
    if (bServer) {
      ShortenHandshakeTimeouts();
      ReportTurnedAway();
    }
  }

  static FString HeldBack(int32 Held, const char* What) {
    return Held > 0 ? FString::Printf("; %d more %s since the last warning", Held, What) : FString();
  }

  void HandleEvent(ENetEvent& Event);

  // Called by ENet for every datagram before it is read; 1 drops it. A server answers a plain
  // connect with a challenge and makes a peer only for one that carries its cookie; a client
  // takes the challenge of the server it connects to.
  static int ENET_CALLBACK InterceptDatagram(ENetHost* InHost, ENetEvent*) {
    FEnetHostCore* Core = GServicingCore;
    if (!Core || Core->Host != InHost) return 0;
    if (!Core->bServer) return Core->TakeChallenge() ? 1 : 0;
    enet_uint32 ConnectId = 0, Data = 0, Channels = 0;
    if (!IsNewPeerConnect(InHost->receivedData, InHost->receivedDataLength, ConnectId, &Data, &Channels)) return 0;
    const ENetAddress& From = InHost->receivedAddress;
    if (Channels < NumChannels || (Data != ConnectCode && !Core->IsValidCookie(From, Data))) {
      Core->NoteRefused(From);
      return 1;
    }
    if (Data == ConnectCode) {
      Core->SendChallenge(From);
      return 1;
    }
    return Core->MayMakePeerFor(From, ConnectId) ? 0 : 1;
  }

  enet_uint32 MakeCookie(const ENetAddress& Address, int64 Window) const {
    const uint64 Mixed = MixBits(ChallengeKey ^ MixBits((uint64(Address.host) << 16) ^ Address.port ^ (uint64(Window) << 48)));
    enet_uint32 Cookie = static_cast<enet_uint32>(Mixed >> 32);
    // Never the plain code, which asks for a challenge.
    if (Cookie == ConnectCode) Cookie ^= 1u;
    return Cookie;
  }

  bool IsValidCookie(const ENetAddress& Address, enet_uint32 Cookie) const {
    const int64 Window = SteadyMilliseconds() / ChallengeWindowMilliseconds;
    return Cookie == MakeCookie(Address, Window) || Cookie == MakeCookie(Address, Window - 1);
  }

  void SendChallenge(const ENetAddress& To) {
    uint8 Datagram[ChallengeSize];
    std::memcpy(Datagram, ChallengeMagic, sizeof(ChallengeMagic));
    const enet_uint32 Cookie = ENET_HOST_TO_NET_32(MakeCookie(To, SteadyMilliseconds() / ChallengeWindowMilliseconds));
    std::memcpy(Datagram + sizeof(ChallengeMagic), &Cookie, sizeof(Cookie));
    ENetBuffer Buffer;
    Buffer.data = Datagram;
    Buffer.dataLength = sizeof(Datagram);
    // The answer is no larger than the connect: it amplifies nothing.
    enet_socket_send(Host->socket, &To, &Buffer, 1);
    ++ChallengesSent;
  }

  void NoteRefused(const ENetAddress& From) {
    ++RefusedConnects;
    if (int32 Held = 0; RefusedWarnings.Note(Settings.WarningIntervalMilliseconds, Held)) {
      UE_LOG(LogNet, Log, "Refused a connection from %s: it does not speak this game's protocol%s.",
             *DescribeAddress(From), *HeldBack(Held, "refused"));
    }
  }

  // Client: a challenge from the server its peer connects to, kept for the end of the service.
  bool TakeChallenge() {
    if (Host->receivedDataLength != ChallengeSize ||
        std::memcmp(Host->receivedData, ChallengeMagic, sizeof(ChallengeMagic)) != 0 || Host->peerCount == 0) {
      return false;
    }
    const ENetPeer& Peer = Host->peers[0];
    if (Peer.address.host != Host->receivedAddress.host || Peer.address.port != Host->receivedAddress.port) return true;
    enet_uint32 Cookie = 0;
    std::memcpy(&Cookie, Host->receivedData + sizeof(ChallengeMagic), sizeof(Cookie));
    PendingCookie = ENET_NET_TO_HOST_32(Cookie);
    bChallengePending = true;
    return true;
  }

  // Client: connects again, the cookie as the connect's data; the link moves to the new peer.
  void AnswerChallenge() {
    bChallengePending = false;
    ENetPeer* Old = Host->peerCount > 0 ? &Host->peers[0] : nullptr;
    if (!Old || Old->state != ENET_PEER_STATE_CONNECTING || ChallengesAnswered >= MaxChallengeAnswers) return;
    ++ChallengesAnswered;
    auto* Link = static_cast<FEnetLink*>(Old->data);
    const ENetAddress Server = Old->address;
    Old->data = nullptr;
    enet_peer_reset(Old);
    ENetPeer* Peer = enet_host_connect(Host, &Server, NumChannelsWithGreeting, PendingCookie);
    if (!Peer) {
      if (Link) Link->OnDisconnected();
      return;
    }
    SetTimeouts(Peer);
    Peer->data = Link;
    if (Link) Link->Peer = Peer;
  }

  // A new peer for the address would leave room for others: its peers still joining are
  // under the cap, and an address that has some does not take the reserve.
  bool MayMakePeerFor(const ENetAddress& Address, enet_uint32 ConnectId) {
    int32 Joining = 0;
    int32 Free = 0;
    for (std::size_t I = 0; I < Host->peerCount; ++I) {
      const ENetPeer& Peer = Host->peers[I];
      if (Peer.state == ENET_PEER_STATE_DISCONNECTED) {
        ++Free;
        continue;
      }
      if (Peer.address.host != Address.host) continue;
      // A retransmitted connect of a peer that exists makes nothing new: ENet ignores it.
      if (Peer.address.port == Address.port && Peer.connectID == ConnectId) return true;
      const auto* Link = static_cast<const FEnetLink*>(Peer.data);
      if (!Link || !Link->IsLoggedIn()) ++Joining;
    }
    // A small host keeps a quarter of its peers at most.
    const int32 Reserve = std::min<int32>(Settings.ReservedPeers, static_cast<int32>(Host->peerCount / 4));
    if (Joining < Settings.MaxJoiningPeersPerAddress && (Joining == 0 || Free > Reserve)) return true;
    ++TurnedAwayConnects;
    if (auto It = TurnedAwayByAddress.find(Address.host); It != TurnedAwayByAddress.end()) {
      ++It.value();
    } else if (TurnedAwayByAddress.size() < MaxCountedAddresses) {
      TurnedAwayByAddress.emplace(Address.host, 1);
    } else {
      ++TurnedAwayElsewhere;
    }
    ReportTurnedAway();
    return false;
  }

  // One warning per interval, naming the address turned away most often since the last one.
  void ReportTurnedAway() {
    if (TurnedAwayByAddress.empty() && TurnedAwayElsewhere == 0) return;
    const double Now = FPlatformTime::Seconds();
    FWarningLimiter& Limiter = TurnedAwayWarnings;
    if (Limiter.LastWarning >= 0.0 && Now - Limiter.LastWarning < Settings.WarningIntervalMilliseconds * 1e-3) return;
    Limiter.LastWarning = Now;
    enet_uint32 Worst = 0;
    int32 WorstCount = 0;
    int32 Others = TurnedAwayElsewhere;
    for (const auto& [Address, Count] : TurnedAwayByAddress) {
      if (Count > WorstCount) {
        Others += WorstCount;
        Worst = Address;
        WorstCount = Count;
      } else {
        Others += Count;
      }
    }
    const FString Elsewhere = Others > 0 ? FString::Printf(", and %d from other addresses", Others) : FString();
    if (WorstCount > 0) {
      UE_LOG(LogNet, Warning, "Turned away %d connects from %s: it has too many peers that are still joining%s.",
             WorstCount, *DescribeHost(Worst), *Elsewhere);
    } else {
      UE_LOG(LogNet, Warning, "Turned away %d connects from addresses with too many peers that are still joining.", Others);
    }
    TurnedAwayByAddress.clear();
    TurnedAwayElsewhere = 0;
  }

  // Peers new to the handshake hold their place only briefly.
  void ShortenHandshakeTimeouts() {
    const enet_uint32 Timeout = std::max<enet_uint32>(std::min(Settings.HandshakeTimeoutMilliseconds, Settings.TimeoutMilliseconds), 1);
    for (std::size_t I = 0; I < Host->peerCount; ++I) {
      ENetPeer& Peer = Host->peers[I];
      if (IsInHandshake(Peer) && Peer.timeoutMaximum != Timeout) enet_peer_timeout(&Peer, 0, Timeout, Timeout);
    }
  }

  // Every peer has either left or has nothing left in flight.
  bool IsSettled() const {
    for (std::size_t I = 0; I < Host->peerCount; ++I) {
      const ENetPeer& Peer = Host->peers[I];
      if (Peer.state == ENET_PEER_STATE_DISCONNECTED) continue;
      if (Peer.state == ENET_PEER_STATE_CONNECTED && QueuedBytes[I] == 0 && Peer.data) continue;
      return false;
    }
    return true;
  }

  void Flush(uint32 TimeoutMilliseconds) {
    if (!Host) return;
    using FClock = std::chrono::steady_clock;
    const auto Deadline = FClock::now() + std::chrono::milliseconds(TimeoutMilliseconds);
    enet_host_flush(Host);
    while (!IsSettled()) {
      const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - FClock::now()).count();
      if (Left <= 0) break;
      Service(static_cast<uint32>(std::min<long long>(Left, 10)));
    }
  }
};

void FEnetHostCore::HandleEvent(ENetEvent& Event) {
  ENetPeer* Peer = Event.peer;
  auto* Link = static_cast<FEnetLink*>(Peer ? Peer->data : nullptr);
  switch (Event.type) {
    case ENET_EVENT_TYPE_CONNECT:
      if (!bServer) {
        if (Link) Link->OnConnected();
        break;
      }
      // Only this game's clients, with both lanes and the cookie of their address, become links.
      if (!IsValidCookie(Peer->address, Event.data) || Peer->channelCount < NumChannels) {
        NoteRefused(Peer->address);
        Peer->data = nullptr;
        enet_peer_disconnect_now(Peer, 0);
        break;
      }
      {
        SetTimeouts(Peer);
        // The link holds this core; the core holds the link only until the driver takes it.
        NewLinks.push_back(std::make_shared<FEnetLink>(shared_from_this(), Peer, true));
        if (!Settings.Greeting.IsEmpty() && Peer->channelCount > GreetingChannel) {
          const std::size_t Size = std::min(Settings.Greeting.size(), FEnetSettings::MaxGreetingBytes);
          if (ENetPacket* Packet = enet_packet_create(Settings.Greeting.data(), Size, ENET_PACKET_FLAG_RELIABLE);
              Packet && enet_peer_send(Peer, GreetingChannel, Packet) < 0) {
            enet_packet_destroy(Packet);
          }
        }
      }
      break;
    case ENET_EVENT_TYPE_RECEIVE:
      if (Link) Link->OnReceived(Event.channelID, Event.packet->data, Event.packet->dataLength);
      enet_packet_destroy(Event.packet);
      break;
    case ENET_EVENT_TYPE_DISCONNECT:
      if (Link) Link->OnDisconnected();
      Peer->data = nullptr;
      break;
    case ENET_EVENT_TYPE_NONE:
      break;
  }
}

// ---- Link --------------------------------------------------------------------------------

FEnetLink::FEnetLink(std::shared_ptr<FEnetHostCore> InCore, _ENetPeer* InPeer, bool bInConnected)
    : Core(std::move(InCore)), Peer(InPeer), bConnected(bInConnected) {
  if (Peer) Peer->data = this;
}

FEnetLink::~FEnetLink() { Close(); }

std::size_t FEnetLink::GetMaxPacketSize() const { return Core ? Core->Settings.MaxPacketSize : 0; }

uint64 FEnetLink::GetQueuedBytes() const {
  if (!bConnected) return PendingSendBytes;
  const uint64* Queued = Core && Peer ? Core->CounterOf(Peer) : nullptr;
  return Queued ? *Queued : 0;
}

FString FEnetLink::GetPeerAddress() const { return Peer ? DescribeAddress(Peer->address) : FString(); }

FString FEnetLink::GetPeerHost() const { return Peer ? DescribeHost(Peer->address.host) : FString(); }

void FEnetLink::Send(ENetLane Lane, TArray<uint8>&& Data) {
  if (!bOpen || !Core) return;
  if (Data.size() > Core->Settings.MaxPacketSize) {
    ++OversizedDropped;
    return;
  }
  BytesSent += Data.size();
  ++PacketsSent;
  if (!bConnected) {
    // Held until the server answers; a server that never does cannot make this grow for ever.
    if (PendingSendBytes + Data.size() > Core->Settings.MaxInboxBytes) {
      UE_LOG(LogNet, Warning, "Closing the link to %s: too much waits for the connection.", *GetPeerAddress());
      Close();
      return;
    }
    PendingSendBytes += Data.size();
    PendingSend.push_back(FNetPacket{Lane, std::move(Data)});
    return;
  }
  if (SendNow(Lane, Data.data(), Data.size())) enet_host_flush(Core->Host);
}

bool FEnetLink::SendNow(ENetLane Lane, const uint8* Data, std::size_t Size) {
  const enet_uint32 Flags = Lane == ENetLane::Reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT;
  ENetPacket* Packet = enet_packet_create(Data, Size, Flags);
  if (!Packet) return false;
  uint64* Queued = Core->CounterOf(Peer);
  Packet->freeCallback = &OnPacketFreed;
  Packet->userData = Queued;
  if (Queued) *Queued += Size;
  const uint8 Channel = Lane == ENetLane::Reliable ? ReliableChannel : UnreliableChannel;
  if (enet_peer_send(Peer, Channel, Packet) < 0) {
    enet_packet_destroy(Packet);
    return false;
  }
  return true;
}

void FEnetLink::Receive(TArray<FNetPacket>& OutPackets) {
  // A client's host has only this link: reading it is servicing it.
  if (Core && !Core->bServer) Core->Service(Core->Settings.ServiceTimeoutMilliseconds);
  for (FNetPacket& Packet : Inbox) OutPackets.push_back(std::move(Packet));
  Inbox.clear();
  InboxBytes = 0;
}

void FEnetLink::OnConnected() {
  bConnected = true;
  if (Core && Peer) Core->SetTimeouts(Peer);
  TArray<FNetPacket> Held = std::move(PendingSend);
  PendingSend.clear();
  PendingSendBytes = 0;
  for (const FNetPacket& Packet : Held) SendNow(Packet.Lane, Packet.Data.data(), Packet.Data.size());
  if (Core) enet_host_flush(Core->Host);
}

void FEnetLink::OnDisconnected() {
  if (!bConnected && bOpen) UE_LOG(LogNet, Warning, "Could not connect to %s.", *GetPeerAddress());
  Peer = nullptr;
  bOpen = false;
  PendingSend.clear();
  PendingSendBytes = 0;
}

void FEnetLink::OnReceived(uint8 Channel, const uint8* Data, std::size_t Size) {
  if (!bOpen) return;
  // Only a client hears a greeting, once, and only a short one.
  if (Channel == GreetingChannel && Core && !Core->bServer && !bGreeted && Size <= FEnetSettings::MaxGreetingBytes) {
    Greeting.assign(reinterpret_cast<const char*>(Data), Size);
    bGreeted = true;
    return;
  }
  if (Channel >= NumChannels || Size == 0 || !Core || Size > Core->Settings.MaxPacketSize) {
    ++RefusedReceived;
    return;
  }
  if (InboxBytes + Size > Core->Settings.MaxInboxBytes) {
    UE_LOG(LogNet, Warning, "Closing the link to %s: it sent more than can wait to be read.", *GetPeerAddress());
    Close();
    return;
  }
  InboxBytes += Size;
  Inbox.push_back(FNetPacket{Channel == ReliableChannel ? ENetLane::Reliable : ENetLane::Unreliable,
                             TArray<uint8>(Data, Data + Size)});
}

void FEnetLink::Close() {
  if (!bOpen) return;
  bOpen = false;
  Inbox.clear();
  InboxBytes = 0;
  PendingSend.clear();
  PendingSendBytes = 0;
  if (!Peer || !Core) return;
  Peer->data = nullptr;
  // What was sent still arrives; ENet says goodbye once it has.
  if (bConnected) {
    enet_peer_disconnect_later(Peer, 0);
  } else {
    enet_peer_disconnect_now(Peer, 0);
  }
  enet_host_flush(Core->Host);
  Peer = nullptr;
}

bool FEnetLink::WaitForGreeting(uint32 TimeoutMilliseconds) {
  if (!Core || Core->bServer) return false;
  using FClock = std::chrono::steady_clock;
  const auto Deadline = FClock::now() + std::chrono::milliseconds(TimeoutMilliseconds);
  // A server that greets does so as it takes the peer on: the greeting follows its answer.
  constexpr auto AfterConnect = std::chrono::seconds(1);
  auto GiveUpAt = Deadline;
  bool bSawConnect = false;
  while (!bGreeted && bOpen) {
    if (bConnected && !bSawConnect) {
      bSawConnect = true;
      GiveUpAt = std::min(Deadline, FClock::now() + AfterConnect);
    }
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(GiveUpAt - FClock::now()).count();
    if (Left <= 0) break;
    Core->Service(static_cast<uint32>(std::min<long long>(Left, 10)));
  }
  return bGreeted;
}

void FEnetLink::Flush(uint32 TimeoutMilliseconds) {
  if (Core) Core->Flush(TimeoutMilliseconds);
}

// ---- Listener ----------------------------------------------------------------------------

namespace {
// A host's state with the library started for it (its destruction stops it again); none, with
// the reason, for settings no host can run with.
std::shared_ptr<FEnetHostCore> MakeHostCore(const FEnetSettings& Settings, FString& OutError) {
  if (Settings.MaxPacketSize == 0) {
    OutError = "The packet size may not be 0.";
    return nullptr;
  }
  if (!AcquireEnet()) {
    OutError = "Could not start the network library.";
    return nullptr;
  }
  auto Core = std::make_shared<FEnetHostCore>();
  Core->Settings = Settings;
  return Core;
}
}  // namespace

std::shared_ptr<FEnetListener> FEnetListener::Listen(const FString& Address, int32 Port, int32 MaxPeers,
                                                     FString& OutError, const FEnetSettings& Settings) {
  if (MaxPeers < 1 || MaxPeers > MaxPeersLimit) {
    OutError = FString::Printf("A server takes 1 to %d peers, not %d.", MaxPeersLimit, MaxPeers);
    return nullptr;
  }
  auto Core = MakeHostCore(Settings, OutError);
  if (!Core) return nullptr;
  Core->bServer = true;
  ENetAddress Bind{};
  if (!ResolveAddress(Address, Port, Bind, OutError)) return nullptr;
  Core->Host = enet_host_create(&Bind, static_cast<std::size_t>(MaxPeers), NumChannelsWithGreeting, 0, 0);
  if (!Core->Host) {
    OutError = FString::Printf("Could not listen on %s:%d (is the port in use?).", *Address, Port);
    return nullptr;
  }
  ENetAddress Bound{};
  if (enet_socket_get_address(Core->Host->socket, &Bound) == 0) Core->Host->address.port = Bound.port;
  Core->ApplyLimits();
  Core->Host->intercept = &FEnetHostCore::InterceptDatagram;
  return std::shared_ptr<FEnetListener>(new FEnetListener(std::move(Core)));
}

FEnetListener::~FEnetListener() {
  // Links never taken would keep the host alive through their hold on it.
  if (Core) Core->NewLinks.clear();
}

void FEnetListener::AcceptNewLinks(TArray<std::shared_ptr<INetLink>>& OutLinks) {
  Core->Service(Core->Settings.ServiceTimeoutMilliseconds);
  for (auto& Link : Core->NewLinks) OutLinks.push_back(std::move(Link));
  Core->NewLinks.clear();
}

int32 FEnetListener::GetPort() const { return Core->Host->address.port; }

FString FEnetListener::GetAddress() const {
  char Text[64] = {};
  if (enet_address_get_host_ip(&Core->Host->address, Text, sizeof(Text)) != 0) return FString();
  return FString(Text);
}

int32 FEnetListener::GetMaxPeers() const { return static_cast<int32>(Core->Host->peerCount); }

int32 FEnetListener::GetNumConnectedPeers() const { return static_cast<int32>(Core->Host->connectedPeers); }

int32 FEnetListener::GetRefusedConnects() const { return Core->RefusedConnects; }

int32 FEnetListener::GetTurnedAwayConnects() const { return Core->TurnedAwayConnects; }

int32 FEnetListener::GetChallengesSent() const { return Core->ChallengesSent; }

int32 FEnetListener::GetNumJoiningPeers() const {
  int32 Joining = 0;
  for (std::size_t I = 0; I < Core->Host->peerCount; ++I) {
    const ENetPeer& Peer = Core->Host->peers[I];
    const auto* Link = static_cast<const FEnetLink*>(Peer.data);
    if (IsInHandshake(Peer) || (Peer.state == ENET_PEER_STATE_CONNECTED && Link && !Link->IsLoggedIn())) ++Joining;
  }
  return Joining;
}

void FEnetListener::Flush(uint32 TimeoutMilliseconds) { Core->Flush(TimeoutMilliseconds); }

// ---- Connecting and addresses --------------------------------------------------------------

namespace QD::Net {

std::shared_ptr<FEnetLink> ConnectEnet(const FString& Address, int32 Port, FString& OutError, const FEnetSettings& Settings) {
  if (Port < 1 || Port > 65535) {
    OutError = FString::Printf("%d is not a valid port.", Port);
    return nullptr;
  }
  auto Core = MakeHostCore(Settings, OutError);
  if (!Core) return nullptr;
  ENetAddress Server{};
  if (!ResolveAddress(Address, Port, Server, OutError)) return nullptr;
  Core->Host = enet_host_create(nullptr, 1, NumChannelsWithGreeting, 0, 0);
  if (!Core->Host) {
    OutError = "Could not open a network socket.";
    return nullptr;
  }
  Core->ApplyLimits();
  ENetPeer* Peer = enet_host_connect(Core->Host, &Server, NumChannelsWithGreeting, ConnectCode);
  if (!Peer) {
    OutError = FString::Printf("Could not connect to %s:%d.", *Address, Port);
    return nullptr;
  }
  Core->SetTimeouts(Peer);
  Core->Host->intercept = &FEnetHostCore::InterceptDatagram;
  return std::make_shared<FEnetLink>(std::move(Core), Peer, false);
}

bool IsValidHostName(const FString& Host) {
  if (Host.empty() || Host.size() > 253) return false;
  std::size_t LabelLength = 0;
  for (std::size_t I = 0; I < Host.size(); ++I) {
    const char C = Host[I];
    if (C == '.') {
      if (LabelLength == 0) return false;
      LabelLength = 0;
      continue;
    }
    const bool bAlnum = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9');
    if (!bAlnum && !(C == '-' && LabelLength > 0)) return false;
    if (++LabelLength > 63) return false;
  }
  return LabelLength > 0;
}

bool ParseHostAndPort(const FString& Text, FString& OutHost, int32& OutPort, FString& OutError) {
  const std::size_t Colon = Text.rfind(':');
  if (Colon == std::string::npos) {
    OutError = "expected host:port";
    return false;
  }
  const FString Host = Text.substr(0, Colon);
  const FString PortText = Text.substr(Colon + 1);
  if (!IsValidHostName(Host)) {
    OutError = "the host must be an IPv4 address or a host name of letters, digits, '-' and '.'";
    return false;
  }
  int32 Port = 0;
  const bool bDigits = !PortText.empty() && PortText.size() <= 5 &&
                       std::all_of(PortText.begin(), PortText.end(), [](char C) { return C >= '0' && C <= '9'; });
  if (bDigits) Port = std::stoi(PortText);
  if (!bDigits || Port < 1 || Port > 65535) {
    OutError = "the port must be a number from 1 to 65535";
    return false;
  }
  OutHost = Host;
  OutPort = Port;
  return true;
}

}  // namespace QD::Net
