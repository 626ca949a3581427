// A server and a client world in one process, joined over ENet on 127.0.0.1 with a port the
// system picks; peers that do not speak the game's protocol or send too much are cut off.

#include <gtest/gtest.h>

#include <enet/enet.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "Framework/PlayerController.h"
#include "Net/EnetTransport.h"
#include "Net/NetConnection.h"
#include "Net/NetDriver.h"
#include "Object/UObjectGlobals.h"
#include "NetTestHelpers.h"
#include "NetTestTypes.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

namespace {

int32 CountLines(const FLogCapture& Log, std::string_view Part) {
  int32 Count = 0;
  for (const FLogLine& Line : Log.GetLines()) Count += Line.Message.find(Part) != std::string::npos;
  return Count;
}

// Every frame services both hosts once, waiting at most this long for traffic.
FEnetSettings TestSettings() {
  FEnetSettings Settings;
  Settings.ServiceTimeoutMilliseconds = 1;
  return Settings;
}

// The tests make their own worlds, a dedicated server in SetUp and clients where needed, so the
// base class must not create one. Listen then puts a driver on the server world, and TickUntil
// runs frames until the traffic has had its effect.
class EnetTransportTest : public FEngineTestFixture {
 protected:
  bool ShouldCreateWorld() const override { return false; }

  void SetUp() override {
    FEngineTestFixture::SetUp();
    ServerWorld = CreateWorld(NM_DedicatedServer);
    ASSERT_NE(ServerWorld, nullptr);
  }

  UWorld* CreateWorld(ENetMode NetMode) {
    FWorldCreationParams Params;
    Params.WorldType = EWorldType::Game;
    Params.NetMode = NetMode;
    Params.WorldName = FName("EnetTestMap");
    return UWorld::CreateWorld(Params);
  }

  // Port 0 lets the system choose a free one, so tests running side by side do not collide;
  // clients must therefore ask Listener->GetPort(). A failure to bind is recorded here with its
  // text, and the false result stops the caller's ASSERT_TRUE.
  bool Listen(const FEnetSettings& Settings, int32 MaxPeers = 4) {
    FString Error;
    Listener = FEnetListener::Listen("127.0.0.1", 0, MaxPeers, Error, Settings);
    if (!Listener) {
      ADD_FAILURE() << Error;
      return false;
    }
    ServerDriver = NewObject<UNetDriver>(ServerWorld);
    return ServerDriver->InitListen(ServerWorld, Listener, Error);
  }

  // Done is asked before each frame and once more for the result, so it runs again after it has
  // first returned true. Predicates that do work, such as servicing a raw peer, must bear that
  // extra call. If it holds from the start, no frame runs.
  bool TickUntil(const std::function<bool()>& Done, int32 MaxFrames = 1000) {
    for (int32 I = 0; I < MaxFrames && !Done(); ++I) TickFrames(1);
    return Done();
  }

  UWorld* ServerWorld = nullptr;
  UNetDriver* ServerDriver = nullptr;
  std::shared_ptr<FEnetListener> Listener;
};

TEST_F(EnetTransportTest, ClientJoinsOverEnetReceivesActorsAndLeavesAsALogout) {
  FEnetSettings Settings = TestSettings();
  // Small packets: the driver splits reliable traffic and ENet fragments nothing.
  Settings.MaxPacketSize = 1000;
  ASSERT_TRUE(Listen(Settings));
  ASSERT_GT(Listener->GetPort(), 0);
  EXPECT_EQ(Listener->GetAddress(), "127.0.0.1");

  UWorld* ClientWorld = CreateWorld(NM_Client);
  FString Error;
  std::shared_ptr<FEnetLink> Link = QD::Net::ConnectEnet("127.0.0.1", Listener->GetPort(), Error, Settings);
  ASSERT_TRUE(Link) << Error;
  auto* ClientDriver = NewObject<UNetDriver>(ClientWorld);
  ASSERT_TRUE(ClientDriver->InitConnect(ClientWorld, Link, "?Name=Ann", Error)) << Error;

  ASSERT_TRUE(TickUntil([&] {
    // Waiting for the owning actor as well makes the dereference of it further down valid.
    UNetConnection* Connection = ClientDriver->GetServerConnection();
    return ClientDriver->HasJoined() && Connection && Connection->GetOwningActor();
  })) << "the client did not log in over ENet";
  ASSERT_EQ(ServerDriver->GetClientConnections().size(), 1u);
  EXPECT_EQ(Listener->GetNumConnectedPeers(), 1);
  auto* ServerController = Cast<APlayerController>(ServerDriver->GetClientConnections()[0]->GetOwningActor());
  ASSERT_NE(ServerController, nullptr);
  EXPECT_EQ(ClientDriver->GetServerConnection()->GetOwningActor()->GetName(), ServerController->GetName());

  // An actor larger than one packet arrives whole.
  auto* Actor = SpawnNetActor<ANetTestActor>(ServerWorld);
  Actor->Health = 42;
  Actor->Label = FString(5000, 'x');
  ANetTestActor* Replica = nullptr;
  ASSERT_TRUE(TickUntil([&] {
    // The server's GUID for the actor leads to the client's copy, and it may still be unset in the
    // first frames. The wait ends on the label's full size, not on the copy's mere existence, so
    // the values checked afterwards have arrived.
    const FNetworkGUID GUID = ServerDriver->GetGUIDForObject(Actor);
    Replica = Cast<ANetTestActor>(GUID ? ClientDriver->GetObjectFromGUID(GUID) : nullptr);
    return Replica && Replica->Label.size() == 5000;
  })) << "the actor did not replicate over ENet";
  EXPECT_EQ(Replica->Health, 42);
  // A label of 5000 bytes at no more than 1000 a packet needs at least five, and the join traffic
  // came before them.
  EXPECT_GT(ServerDriver->GetClientConnections()[0]->GetPacketsSent(), 5u);

  // A packet past the limit is never handed to ENet.
  Link->Send(ENetLane::Unreliable, TArray<uint8>(Settings.MaxPacketSize + 1, 0));
  EXPECT_EQ(Link->GetOversizedDropped(), 1);

  // The client leaves: the server hears it, logs the player out and forgets the peer.
  const TWeakObjectPtr<APlayerController> WeakController(ServerController);
  ClientWorld->DestroyWorld();
  // The logout may free the controller, so only the weak pointer can be asked whether it is gone.
  ASSERT_TRUE(TickUntil([&] { return ServerDriver->GetClientConnections().empty() && !WeakController.IsValid(); }));
  EXPECT_TRUE(TickUntil([&] { return Listener->GetNumConnectedPeers() == 0; }));
  EXPECT_TRUE(Log.Contains("Connection closed by the peer."));
}

// A peer that speaks ENet but not necessarily this game: it connects with raw ENet calls, and
// answers the server's challenge ("QDCH" and a cookie) by connecting again with the cookie.
struct FRawPeer {
  ENetHost* Host = nullptr;
  ENetPeer* Peer = nullptr;
  ENetAddress Address{};
  std::size_t Channels = 0;
  // A client-only host with a single peer slot and no bandwidth limits. Intercept is handed each
  // datagram before ENet parses it, so it is put in place before the connect can be answered.
  FRawPeer(int32 Port, std::size_t InChannels, enet_uint32 Code) : Channels(InChannels) {
    enet_initialize();
    Host = enet_host_create(nullptr, 1, Channels, 0, 0);
    Host->intercept = &FRawPeer::Intercept;
    enet_address_set_host(&Address, "127.0.0.1");
    Address.port = static_cast<enet_uint16>(Port);
    Peer = enet_host_connect(Host, &Address, Channels, Code);
  }
  ~FRawPeer() {
    enet_host_destroy(Host);
    enet_deinitialize();
  }
  // Static because the callback is given no pointer to its FRawPeer. Peers on one thread share
  // both fields, so only one at a time can go through the challenge.
  static inline thread_local enet_uint32 HeardCookie = 0;
  static inline thread_local bool bHeard = false;
  static int ENET_CALLBACK Intercept(ENetHost* InHost, ENetEvent*) {
    // A challenge is exactly 8 bytes: the 4-byte tag, then the cookie in network byte order.
    // Returning 0 passes the datagram on to ENet; 1 says it was handled, so ENet does not try to
    // parse it.
    if (InHost->receivedDataLength != 8 || std::memcmp(InHost->receivedData, "QDCH", 4) != 0) return 0;
    enet_uint32 Cookie = 0;
    std::memcpy(&Cookie, InHost->receivedData + 4, sizeof(Cookie));
    HeardCookie = ENET_NET_TO_HOST_32(Cookie);
    bHeard = true;
    return 1;
  }
  // Returns the last event type seen (connect or disconnect wins over none).
  ENetEventType Service() {
    ENetEvent Event;
    ENetEventType Seen = ENET_EVENT_TYPE_NONE;
    while (enet_host_service(Host, &Event, 1) > 0) {
      // ENet hands a received packet over to the caller, who must destroy it.
      if (Event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(Event.packet);
      Seen = Event.type;
    }
    // The host has one peer slot, so the pending connect must be reset before a new one can be
    // made. The new connect carries the cookie in place of the original code. A peer past
    // CONNECTING is left alone, and clearing bHeard uses each cookie once.
    if (bHeard && Peer && Peer->state == ENET_PEER_STATE_CONNECTING) {
      bHeard = false;
      enet_peer_reset(Peer);
      Peer = enet_host_connect(Host, &Address, Channels, HeardCookie);
    }
    return Seen;
  }
};

TEST_F(EnetTransportTest, PeersWithoutTheGameProtocolAreRefused) {
  ASSERT_TRUE(Listen(TestSettings()));
  struct FCase {
    const char* What;
    std::size_t Channels;
    enet_uint32 Code;
  };
  // Each case breaks one thing: the first sends a code other than the one the accepted peers use,
  // the second has that code but one channel where they open two or three.
  const FCase Cases[] = {{"a wrong connect code", 2, 7}, {"one channel only", 1, 0x51444E31}};
  int32 Refused = 0;
  for (const FCase& Case : Cases) {
    FRawPeer Raw(Listener->GetPort(), Case.Channels, Case.Code);
    bool bDisconnected = false;
    TickUntil([&] {
      bDisconnected = bDisconnected || Raw.Service() == ENET_EVENT_TYPE_DISCONNECT;
      return Listener->GetRefusedConnects() > Refused;
    });
    EXPECT_EQ(Listener->GetRefusedConnects(), ++Refused) << Case.What;
    EXPECT_TRUE(ServerDriver->GetClientConnections().empty()) << Case.What;
  }
  // Both refusals fall within one warning interval, so the second is counted but not logged.
  EXPECT_EQ(CountLines(Log, "does not speak this game's protocol"), 1) << "one line per interval";
}

TEST_F(EnetTransportTest, DatagramsTooLargeToReadAreReportedEachIntervalAndTheHostReadsOn) {
  FEnetSettings Settings = TestSettings();
  Settings.WarningIntervalMilliseconds = 0;
  ASSERT_TRUE(Listen(Settings));
  // A plain UDP socket can send what an ENet peer would not: one datagram of 5000 bytes, more than
  // the 4096 of ENet's largest MTU.
  const int Socket = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(Socket, 0);
  sockaddr_in To{};
  To.sin_family = AF_INET;
  To.sin_port = htons(static_cast<uint16_t>(Listener->GetPort()));
  To.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Each failure past the interval is told (one reported once hid every later one).
  const TArray<uint8> Huge(5000, 0xFF);
  // The count covers the whole log, so the second round ends only when a second line has been
  // added.
  for (int32 I = 1; I <= 2; ++I) {
    ::sendto(Socket, Huge.data(), Huge.size(), 0, reinterpret_cast<const sockaddr*>(&To), sizeof(To));
    EXPECT_TRUE(TickUntil([&] { return CountLines(Log, "could not read a datagram") == I; }, 200));
  }
  ::close(Socket);
  EXPECT_FALSE(Log.ContainsSubstring("will time out"));

  // The host still serves players.
  UWorld* ClientWorld = CreateWorld(NM_Client);
  FString Error;
  std::shared_ptr<FEnetLink> Link = QD::Net::ConnectEnet("127.0.0.1", Listener->GetPort(), Error, TestSettings());
  ASSERT_TRUE(Link) << Error;
  auto* ClientDriver = NewObject<UNetDriver>(ClientWorld);
  ASSERT_TRUE(ClientDriver->InitConnect(ClientWorld, Link, "?Name=Ann", Error)) << Error;
  EXPECT_TRUE(TickUntil([&] { return ClientDriver->HasJoined(); }));
}

TEST_F(EnetTransportTest, EmptyPacketsAreDroppedAndAPeerSendingMoreThanCanWaitIsCutOff) {
  FEnetSettings Settings = TestSettings();
  Settings.MaxInboxBytes = 4096;
  ASSERT_TRUE(Listen(Settings));
  FRawPeer Raw(Listener->GetPort(), 2, 0x51444E31);
  // The raw peer is not part of the frame loop, so the wait has to service it; otherwise it would
  // never answer the challenge.
  ASSERT_TRUE(TickUntil([&] {
    Raw.Service();
    return ServerDriver->GetClientConnections().size() == 1;
  }));

  auto* ServerLink = static_cast<FEnetLink*>(ServerDriver->GetClientConnections()[0]->GetLink());
  enet_peer_send(Raw.Peer, 0, enet_packet_create(nullptr, 0, ENET_PACKET_FLAG_RELIABLE));
  // The flush sends at once. The wait that follows does not service the raw host, so a packet that
  // was only queued would stay there.
  enet_host_flush(Raw.Host);
  EXPECT_TRUE(TickUntil([&] { return ServerLink->GetRefusedReceived() == 1; }, 100));
  EXPECT_TRUE(ServerLink->IsOpen());

  // Between two frames the peer sends eight times what may wait.
  for (int32 I = 0; I < 32; ++I) {
    // 32 packets of 1000 bytes make 32000 against a limit of 4096, which the fifth already passes
    // if none are read. Created from null, a packet's memory is uninitialised, hence the memset.
    // ENet takes over a packet it accepts for sending, so none is destroyed here.
    ENetPacket* Packet = enet_packet_create(nullptr, 1000, ENET_PACKET_FLAG_RELIABLE);
    std::memset(Packet->data, 0, 1000);
    enet_peer_send(Raw.Peer, 0, Packet);
  }
  enet_host_flush(Raw.Host);
  EXPECT_TRUE(TickUntil([&] {
    Raw.Service();
    return ServerDriver->GetClientConnections().empty();
  })) << "a flooding peer kept its connection";
  EXPECT_TRUE(Log.ContainsSubstring("it sent more than can wait to be read"));
}

TEST_F(EnetTransportTest, TheServerGreetsEachClientOnceBeforeItsTrafficAndHearsNoGreetingFromPeers) {
  FEnetSettings Settings = TestSettings();
  Settings.Greeting = "/Game/Maps/EnetTestMap";
  ASSERT_TRUE(Listen(Settings));
  FString Error;
  // TestSettings sets no greeting, so the text has to come from the server. There is no driver on
  // this link, so the test must call Receive itself to move traffic.
  std::shared_ptr<FEnetLink> Client = QD::Net::ConnectEnet("127.0.0.1", Listener->GetPort(), Error, TestSettings());
  ASSERT_NE(Client, nullptr) << Error;
  TArray<FNetPacket> Packets;
  ASSERT_TRUE(TickUntil([&] {
    Client->Receive(Packets);
    return Client->HasGreeting();
  }));
  EXPECT_EQ(Client->GetGreeting(), "/Game/Maps/EnetTestMap");
  EXPECT_TRUE(Packets.empty()) << "the greeting is no packet of the driver's lanes";
  ASSERT_EQ(ServerDriver->GetClientConnections().size(), 1u);

  // What a peer sends on the greeting channel is refused, not taken for the driver's traffic.
  FRawPeer Raw(Listener->GetPort(), 3, 0x51444E31);
  ASSERT_TRUE(TickUntil([&] {
    Raw.Service();
    return ServerDriver->GetClientConnections().size() == 2;
  }));
  auto* ServerLink = static_cast<FEnetLink*>(ServerDriver->GetClientConnections()[1]->GetLink());
  const char Text[] = "/Game/Maps/Elsewhere";
  // Three channels are numbered 0 to 2, and 2 is the greeting's. The size leaves out the string's
  // closing zero.
  enet_peer_send(Raw.Peer, 2, enet_packet_create(Text, sizeof(Text) - 1, ENET_PACKET_FLAG_RELIABLE));
  enet_host_flush(Raw.Host);
  EXPECT_TRUE(TickUntil([&] { return ServerLink->GetRefusedReceived() == 1; }, 100));
  EXPECT_TRUE(ServerLink->IsOpen());
}

// Connects that never finish ENet's handshake, all at once from one address of the loopback
// network other than the players' (127.0.0.1), as a spoofed or scripted flood arrives; they
// never read what the server answers.
struct FConnectFlood {
  ENetHost* Host = nullptr;
  // One host holds Count peers, each with its own connect, all from the address From and a port
  // the system picks. Host stays null if From cannot be bound, which the caller checks; the
  // destructor balances enet_initialize even then.
  FConnectFlood(int32 Port, int32 Count, const char* From) {
    enet_initialize();
    ENetAddress Bind{};
    enet_address_set_host(&Bind, From);
    Host = enet_host_create(&Bind, static_cast<std::size_t>(Count), 3, 0, 0);
    if (!Host) return;
    ENetAddress Server{};
    enet_address_set_host(&Server, "127.0.0.1");
    Server.port = static_cast<enet_uint16>(Port);
    for (int32 I = 0; I < Count; ++I) enet_host_connect(Host, &Server, 3, 0x51444E31);
    enet_host_flush(Host);
  }
  // The connects go out again, as ENet retransmits them.
  void Resend() {
    ENetEvent Event;
    if (Host) enet_host_service(Host, &Event, 0);
  }
  ~FConnectFlood() {
    if (Host) enet_host_destroy(Host);
    enet_deinitialize();
  }
};

// A connect from an address that has not shown it receives gets a challenge, never a peer: a
// flood of connects from one address or from many holds no place, and every player gets in.
TEST_F(EnetTransportTest, FloodsOfConnectsFromManyAddressesHoldNoPlaceAndPlayersGetIn) {
  for (const int32 Addresses : {1, 16, 200}) {
    SCOPED_TRACE(Addresses);
    // 24 places are far fewer than the thousand or so connects but more than the ten players need:
    // if the floods took places, players would be shut out.
    ASSERT_TRUE(Listen(TestSettings(), 24));
    TArray<std::unique_ptr<FConnectFlood>> Floods;
    for (int32 I = 0; I < Addresses; ++I) {
      // The third number starts at 1, so no flood shares the players' address. The last runs from
      // 2 to 251 before the third goes up: I = 199 gives 1 and 201, while I = 250 would give 2 and
      // 2.
      const FString From = FString::Printf("127.0.%d.%d", 1 + I / 250, 2 + I % 250);
      // Rounding down and adding one keeps each total above 1000: 1001 connects from one address,
      // 16 times 63 = 1008 from sixteen, 200 times 6 = 1200 from two hundred.
      Floods.push_back(std::make_unique<FConnectFlood>(Listener->GetPort(), 1000 / Addresses + 1, *From));
      ASSERT_NE(Floods.back()->Host, nullptr) << *From << " cannot be bound here";
    }
    ASSERT_TRUE(TickUntil([&] { return Listener->GetChallengesSent() >= 500; }, 2000));
    EXPECT_EQ(Listener->GetNumJoiningPeers(), 0) << "no peer for a source that never answered";

    // Ten players join while the floods go on.
    TArray<UNetDriver*> Clients;
    for (int32 Player = 0; Player < 10; ++Player) {
      UWorld* ClientWorld = CreateWorld(NM_Client);
      FString Error;
      std::shared_ptr<FEnetLink> Link = QD::Net::ConnectEnet("127.0.0.1", Listener->GetPort(), Error, TestSettings());
      ASSERT_TRUE(Link) << Error;
      Clients.push_back(NewObject<UNetDriver>(ClientWorld));
      ASSERT_TRUE(Clients.back()->InitConnect(ClientWorld, Link, FString::Printf("?Name=P%d", Player), Error)) << Error;
    }
    int32 Frames = 0;
    const bool bAllIn = TickUntil([&] {
      // Frames counts calls of the predicate, one before each frame, so the floods resend about
      // every 50 frames while the players are joining.
      if (++Frames % 50 == 0) {
        for (auto& Flood : Floods) Flood->Resend();
      }
      return std::all_of(Clients.begin(), Clients.end(), [](UNetDriver* Client) { return Client->HasJoined(); });
    }, 3000);
    EXPECT_TRUE(bAllIn);
    EXPECT_EQ(Num(ServerDriver->GetClientConnections()), 10);
    // The round's clients, driver, floods and listener are all gone before the next Listen, which
    // makes a new driver and listener.
    for (UNetDriver* Client : Clients) Client->Shutdown();
    ServerDriver->Shutdown();
    Floods.clear();
    ServerDriver = nullptr;
    Listener.reset();
  }
}

TEST(EnetAddressTest, HostAndPortFromTheCommandLine) {
  struct FCase {
    const char* Text;
    bool bValid;
    const char* Host;
    int32 Port;
  };
  // The valid ports lie right at the limits: 1 passes where 0 fails, and 65535 passes where 65536
  // fails.
  const FCase Cases[] = {
      {"127.0.0.1:7777", true, "127.0.0.1", 7777},
      {"game-host.example.org:1", true, "game-host.example.org", 1},
      {"localhost:65535", true, "localhost", 65535},
      {"127.0.0.1", false, "", 0},
      {"127.0.0.1:", false, "", 0},
      {":7777", false, "", 0},
      {"127.0.0.1:0", false, "", 0},
      {"127.0.0.1:65536", false, "", 0},
      {"127.0.0.1:77a", false, "", 0},
      {"127.0.0.1:+77", false, "", 0},
      {"127.0.0.1:0000077777", false, "", 0},
      {"host name:7777", false, "", 0},
      {"-host:7777", false, "", 0},
      {"a..b:7777", false, "", 0},
      {"[::1]:7777", false, "", 0},
      {"host;rm -rf:7777", false, "", 0},
  };
  for (const FCase& Case : Cases) {
    FString Host, Error;
    int32 Port = 0;
    EXPECT_EQ(QD::Net::ParseHostAndPort(Case.Text, Host, Port, Error), Case.bValid) << Case.Text;
    // The blank host and zero port of the invalid rows are never compared; such a row needs only a
    // refusal and a message.
    if (!Case.bValid) {
      EXPECT_FALSE(Error.empty()) << Case.Text;
      continue;
    }
    EXPECT_EQ(Host, Case.Host);
    EXPECT_EQ(Port, Case.Port);
  }
  // A label is at most 63 characters.
  FString LongLabel(64, 'a');
  // Only the 64-letter label is at fault: the whole name has 68 characters, well under the 253 a
  // host name may have.
  LongLabel += ".org";
  EXPECT_FALSE(QD::Net::IsValidHostName(LongLabel));
}

// Each call has one bad argument, such as a host with spaces, a port of 70000 above the highest
// 65535, or room for no peers. Port 0 is fine for listening, where the system picks one, but gives
// a connect no target.
TEST(EnetAddressTest, ListeningAndConnectingRefuseBadArguments) {
  FString Error;
  EXPECT_FALSE(FEnetListener::Listen("not a host", 0, 4, Error));
  EXPECT_FALSE(Error.empty());
  EXPECT_FALSE(FEnetListener::Listen("127.0.0.1", 70000, 4, Error));
  EXPECT_FALSE(FEnetListener::Listen("127.0.0.1", 0, 0, Error));
  EXPECT_FALSE(QD::Net::ConnectEnet("127.0.0.1", 0, Error));
  EXPECT_FALSE(QD::Net::ConnectEnet("bad/host", 7777, Error));
}

}  // namespace
