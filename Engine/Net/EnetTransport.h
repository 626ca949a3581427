#pragma once
// A UDP transport on ENet for clients and servers in separate processes. Channel 0 carries the
// reliable lane, channel 1 the unreliable one; on channel 2 a server greets each peer that opens
// it, once, with a short text of its settings (what it hosts), before any of the driver's traffic. Nothing runs on a thread of its own: a server's
// host is serviced when the driver asks its listener for new links, a client's when the driver
// reads its link, each time without waiting (or up to the settings' service timeout).
//
// Everything a peer sends is bounded before it is kept: packets larger than the settings'
// packet size are refused by ENet before it allocates them, a peer that leaves more than the
// inbox limit unread is disconnected, and only peers that open both channels with this game's
// connect code are taken on.

#include <memory>

#include "Core/CoreMinimal.h"
#include "Net/NetTransport.h"

struct FEnetHostCore;
struct _ENetPeer;

struct FEnetSettings {
  // The largest packet either way; the driver splits reliable traffic to fit it.
  std::size_t MaxPacketSize = 64u << 10;
  // Bytes received on one link and not yet taken before the link is closed.
  uint64 MaxInboxBytes = 8u << 20;
  // A peer that acknowledges nothing for this long is disconnected (also the connect timeout).
  uint32 TimeoutMilliseconds = 15000;
  // How long one service of the host may wait for traffic.
  uint32 ServiceTimeoutMilliseconds = 0;
  // Server: the greeting each peer gets on connecting (empty: none); at most MaxGreetingBytes.
  FString Greeting;
  static constexpr std::size_t MaxGreetingBytes = 256;
  // Server: a peer that has not finished ENet's handshake this long after its connect is
  // dropped (a forged or silent connect holds a peer no longer).
  uint32 HandshakeTimeoutMilliseconds = 3000;
  // Server: peers of one address still joining (in the handshake, or connected and not logged
  // in) at most; connects past it are turned away before ENet gives them a peer.
  int32 MaxJoiningPeersPerAddress = 4;
  // Server: peers kept free for addresses that have none joining, so that an address that
  // fills the host still leaves room for a new player (at most a quarter of the host's peers).
  int32 ReservedPeers = 4;
  // Warnings about what peers do (connects turned away or refused, datagrams that could not be
  // read) are logged at most once per interval each, with what happened meanwhile counted.
  uint32 WarningIntervalMilliseconds = 5000;
};

class FEnetLink final : public INetLink {
 public:
  FEnetLink(std::shared_ptr<FEnetHostCore> InCore, _ENetPeer* InPeer, bool bInConnected);
  ~FEnetLink() override;
  FEnetLink(const FEnetLink&) = delete;
  FEnetLink& operator=(const FEnetLink&) = delete;

  void Send(ENetLane Lane, TArray<uint8>&& Data) override;
  void Receive(TArray<FNetPacket>& OutPackets) override;
  bool IsOpen() const override { return bOpen; }
  void Close() override;
  uint64 GetBytesSent() const override { return BytesSent; }
  uint64 GetPacketsSent() const override { return PacketsSent; }
  std::size_t GetMaxPacketSize() const override;
  uint64 GetQueuedBytes() const override;
  FString GetPeerHost() const override;
  void MarkLoggedIn() override { bLoggedIn = true; }
  bool IsLoggedIn() const { return bLoggedIn; }

  // The peer has answered the connect (a server's links are connected from the start).
  bool IsConnected() const { return bConnected; }
  // Packets sent larger than the packet size, and packets received that were refused.
  int32 GetOversizedDropped() const { return OversizedDropped; }
  int32 GetRefusedReceived() const { return RefusedReceived; }
  // "address:port" of the peer.
  FString GetPeerAddress() const;
  // Client: the server's greeting once it has arrived (empty before, or from a server that
  // sends none). WaitForGreeting services the host until it arrives, the link closes,
  // TimeoutMilliseconds pass, or a second has passed since the server answered the connect
  // (a server greets as it answers); true when it arrived.
  const FString& GetGreeting() const { return Greeting; }
  bool HasGreeting() const { return bGreeted; }
  bool WaitForGreeting(uint32 TimeoutMilliseconds);

  // Services the host until everything sent is delivered and closed links have said goodbye,
  // for at most TimeoutMilliseconds: what a process calls before it exits.
  void Flush(uint32 TimeoutMilliseconds);

 private:
  friend struct FEnetHostCore;
  void OnConnected();
  void OnDisconnected();
  void OnReceived(uint8 Channel, const uint8* Data, std::size_t Size);
  bool SendNow(ENetLane Lane, const uint8* Data, std::size_t Size);

  std::shared_ptr<FEnetHostCore> Core;
  _ENetPeer* Peer = nullptr;
  TArray<FNetPacket> Inbox;
  uint64 InboxBytes = 0;
  // What was sent before the connect was answered, in order.
  TArray<FNetPacket> PendingSend;
  uint64 PendingSendBytes = 0;
  uint64 BytesSent = 0;
  uint64 PacketsSent = 0;
  int32 OversizedDropped = 0;
  int32 RefusedReceived = 0;
  FString Greeting;
  bool bGreeted = false;
  bool bConnected = false;
  bool bOpen = true;
  bool bLoggedIn = false;
};

class FEnetListener final : public INetListener {
 public:
  // Opens a server host on Address ("127.0.0.1", "0.0.0.0", a host name) and Port (0: the
  // system picks a free one; GetPort tells which) for at most MaxPeers peers. None, with the
  // reason, when the address is not valid or the port cannot be bound.
  static std::shared_ptr<FEnetListener> Listen(const FString& Address, int32 Port, int32 MaxPeers,
                                               FString& OutError, const FEnetSettings& Settings = {});
  ~FEnetListener() override;

  // Services the host (traffic of every accepted link arrives here) and takes the new links.
  void AcceptNewLinks(TArray<std::shared_ptr<INetLink>>& OutLinks) override;

  // The bound port and address.
  int32 GetPort() const;
  FString GetAddress() const;
  int32 GetMaxPeers() const;
  // Peers connected at the moment.
  int32 GetNumConnectedPeers() const;
  // Connects refused: a wrong connect code or cookie, or too few channels.
  int32 GetRefusedConnects() const;
  // Connects answered with a challenge rather than a peer (each source must answer it first).
  int32 GetChallengesSent() const;
  // Connects turned away because their address holds too many peers still joining, or only the
  // reserve is left.
  int32 GetTurnedAwayConnects() const;
  // Peers in ENet's handshake or connected and not yet logged in.
  int32 GetNumJoiningPeers() const;

  // As FEnetLink::Flush, for every link of this host.
  void Flush(uint32 TimeoutMilliseconds);

 private:
  explicit FEnetListener(std::shared_ptr<FEnetHostCore> InCore) : Core(std::move(InCore)) {}
  std::shared_ptr<FEnetHostCore> Core;
};

namespace QD::Net {
// Starts connecting to a server at Address:Port; the link is open at once and sends what it is
// given when the server answers. None, with the reason, when the address is not valid.
std::shared_ptr<FEnetLink> ConnectEnet(const FString& Address, int32 Port, FString& OutError,
                                       const FEnetSettings& Settings = {});

// Splits "host:port" as typed on a command line: a dotted IPv4 address or a host name of
// letters, digits, '-' and '.', and a port from 1 to 65535 in decimal digits. False, with the
// reason, otherwise.
bool ParseHostAndPort(const FString& Text, FString& OutHost, int32& OutPort, FString& OutError);
// A host name or dotted IPv4 address as ParseHostAndPort accepts it.
bool IsValidHostName(const FString& Host);
}  // namespace QD::Net
