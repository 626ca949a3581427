// A hostile client against the server: every packet below arrives through the client's own
// link, as a peer on a real network would send it. The server must keep ticking, keep its
// honest clients working, change nothing it was not asked to by a valid call, keep its name
// table and object count flat, and say once (rate-limited) which connection misbehaved.

#include <gtest/gtest.h>

#include <random>

#include "Core/Logging.h"
#include "Framework/GameModeBase.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "Net/BitArchive.h"
#include "Net/LoopbackTransport.h"
#include "Net/NetConnection.h"
#include "Net/NetDriver.h"
#include "Net/NetDriverInternals.h"
#include "Net/NetWireFormat.h"
#include "Object/ObjectArray.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "NetTestHelpers.h"
#include "NetTestTypes.h"
#include "Testing/NetTestFixture.h"
#include "World/Engine.h"
#include "World/SceneComponent.h"
#include "World/World.h"

// Server calls whose arguments a hostile client shapes.
class ANetHostileTarget : public ANetTestActor {
  QD_CLASS(ANetHostileTarget, ANetTestActor)

  TArray<int32> List;
  FName Tag;
  FString Touched;

  void Server_SetList(const TArray<int32>& NewList) {
    QD_RPC(Server_SetList, NewList);
    List = NewList;
  }
  void Server_SetTag(FName NewTag) {
    QD_RPC(Server_SetTag, NewTag);
    Tag = NewTag;
  }
  void Server_Touch(UObject* Target) {
    QD_RPC(Server_Touch, Target);
    Touched = Target ? Target->GetName() : FString("None");
  }
  void Server_Ping() {
    QD_RPC(Server_Ping);
    Calls.push_back("Server_Ping");
  }
};

QD_IMPLEMENT_CLASS(ANetHostileTarget, QDNetTests) {
  QD_FUNCTION(R, Server_SetList, FUNC_Net | FUNC_NetServer | FUNC_NetReliable,
             {"NewList"});
  QD_FUNCTION(R, Server_SetTag, FUNC_Net | FUNC_NetServer | FUNC_NetReliable,
             {"NewTag"});
  QD_FUNCTION(R, Server_Touch, FUNC_Net | FUNC_NetServer | FUNC_NetReliable,
             {"Target"});
  QD_FUNCTION(R, Server_Ping, FUNC_Net | FUNC_NetServer | FUNC_NetReliable);
}

namespace {

using QD::Net::ENetMessage;
using QD::Net::ERefKind;

// A server call as the wire carries it, the function by its number in the class's table;
// BlockBits replaces the true length of the arguments.
TArray<uint8> CallPacket(FNetworkGUID Target, uint32 Function, const FBitWriter& Args, const uint64* BlockBits = nullptr) {
  FBitWriter Packet;
  QD::Net::WriteMessageType(Packet, ENetMessage::RemoteCall);
  uint32 GUID = Target;
  Packet.SerializeIntPacked(GUID);
  Packet.SerializeIntPacked(Function);
  uint64 Bits = BlockBits ? *BlockBits : static_cast<uint64>(Args.GetNumBits());
  Packet.SerializeIntPacked64(Bits);
  Packet.AppendBits(Args);
  return Packet.GetBuffer();
}
// A call of the target's function of that name.
TArray<uint8> CallPacket(FNetworkGUID Target, const char* Function, const FBitWriter& Args,
                         const uint64* BlockBits = nullptr) {
  UFunction* Found = ANetHostileTarget::StaticClass()->FindFunctionByName(FName(Function));
  const int32 Number = QD::Net::FunctionIndexOf(ANetHostileTarget::StaticClass(), Found);
  EXPECT_GE(Number, 0) << Function;
  return CallPacket(Target, static_cast<uint32>(Number), Args, BlockBits);
}

void WriteInt(FBitWriter& Ar, int32 Value) { Ar << Value; }
void WritePacked(FBitWriter& Ar, uint64 Value) { Ar.SerializeIntPacked64(Value); }

FBitWriter IntArgs(std::initializer_list<int32> Values) {
  FBitWriter Args;
  for (int32 V : Values) WriteInt(Args, V);
  return Args;
}

FBitWriter PathArgs(ERefKind Kind, const FString& Path) {
  FBitWriter Args;
  uint32 KindValue = static_cast<uint32>(Kind);
  Args.SerializeInt(KindValue, static_cast<uint32>(ERefKind::Max));
  FString Copy = Path;
  Args << Copy;
  return Args;
}

FString MadeUpName(std::mt19937& Random, std::size_t Length) {
  FString Name;
  for (std::size_t I = 0; I < Length; ++I) Name.push_back(static_cast<char>('a' + Random() % 26));
  return Name;
}

TArray<uint8> HelloPacket(uint32 Version = QD::Net::ProtocolVersion) {
  FBitWriter Packet;
  QD::Net::WriteMessageType(Packet, ENetMessage::Hello);
  Packet << Version;
  return Packet.GetBuffer();
}

TArray<uint8> LoginPacket(uint64 Challenge, const FString& Options) {
  FBitWriter Packet;
  QD::Net::WriteMessageType(Packet, ENetMessage::Login);
  FString Copy = Options;
  Packet.SerializeIntPacked64(Challenge);
  Packet << Copy;
  return Packet.GetBuffer();
}

// The first message of each packet the link received, and the challenge if one came.
TArray<ENetMessage> TakeMessages(FLoopbackLink& Link, uint64* OutChallenge = nullptr) {
  TArray<FNetPacket> Packets;
  Link.Receive(Packets);
  TArray<ENetMessage> Messages;
  for (const FNetPacket& Packet : Packets) {
    FBitReader Ar(Packet.Data.data(), static_cast<int64>(Packet.Data.size()) * 8);
    uint8 Type = 0;
    Ar << Type;
    Messages.push_back(static_cast<ENetMessage>(Type));
    if (OutChallenge && Messages.back() == ENetMessage::Challenge) Ar.SerializeIntPacked64(*OutChallenge);
  }
  return Messages;
}

// Logs in by hand: Hello, the server's challenge, the login with the options.
void RawLogin(FNetTestFixture& Net, FLoopbackLink& Link, const FString& Options) {
  Link.Send(ENetLane::Reliable, HelloPacket());
  Net.Tick(1);
  uint64 Challenge = 0;
  TakeMessages(Link, &Challenge);
  Link.Send(ENetLane::Reliable, LoginPacket(Challenge, Options));
  Net.Tick(1);
}

// What the attack may not move.
struct FServerSnapshot {
  int32 Names = 0;
  int32 Objects = 0;
  int32 Health = 0;
  TArray<int32> List;
  FName Tag;
  FString Touched;
  int32 Calls = 0;
};

class HostileInputTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.ServerClock = [this] { return ClockSeconds; };
    return Options;
  }
  void SetUp() override {
    FNetTest::SetUp();
    Target = SpawnNetActor<ANetHostileTarget>(Net->GetServerWorld(), NAME_None, Net->GetServerPlayerController(0));
    HonestTarget = SpawnNetActor<ANetHostileTarget>(Net->GetServerWorld(), NAME_None, Net->GetServerPlayerController(1));
    Net->Tick(2);
    ASSERT_NE(Net->FindReplica(0, Target), nullptr);
    TargetGUID = Net->GetServerDriver()->GetGUIDForObject(Target);
    AttackerName = Net->GetServerDriver()->GetClientConnections()[0]->GetName();
  }

  FServerSnapshot Snapshot() const {
    return {FName::GetNameTableSize(), FUObjectArray::Get().GetObjectCount(), Target->Health, Target->List,
            Target->Tag, Target->Touched, Num(Target->Calls)};
  }

  void Send(TArray<uint8> Packet) { Net->GetClientEnd(0)->Send(ENetLane::Reliable, std::move(Packet)); }

  // Sends the packets in one frame, then checks everything the attack may not do.
  void ExpectContained(const char* Case, const TArray<TArray<uint8>>& Packets) {
    SCOPED_TRACE(Case);
    ClockSeconds += 2.0;
    const FServerSnapshot Before = Snapshot();
    const double TimeBefore = Net->GetServerWorld()->GetTimeSeconds();
    FLogCapture Log;
    for (const TArray<uint8>& Packet : Packets) Send(Packet);
    Net->Tick(3);

    EXPECT_GT(Net->GetServerWorld()->GetTimeSeconds(), TimeBefore) << "the server keeps ticking";
    EXPECT_FALSE(GEngine->IsTicking());
    const FServerSnapshot After = Snapshot();
    EXPECT_EQ(After.Health, Before.Health);
    EXPECT_EQ(After.List, Before.List);
    EXPECT_EQ(After.Tag, Before.Tag);
    EXPECT_EQ(After.Touched, Before.Touched);
    EXPECT_EQ(After.Calls, Before.Calls);
    EXPECT_LE(After.Names, Before.Names + 4) << "names from the peer were added";
    EXPECT_LE(After.Objects, Before.Objects + 4);

    int32 Refusals = 0;
    for (const FLogLine& Line : Log.GetLines()) {
      if (Line.Verbosity != ELogVerbosity::Warning || Line.Message.find("Refused input") == std::string::npos) continue;
      ++Refusals;
      EXPECT_NE(Line.Message.find(AttackerName), std::string::npos) << Line.Message;
      EXPECT_LT(Line.Message.size(), 600u) << "peer text is cut";
    }
    EXPECT_EQ(Refusals, 1) << "one rate-limited warning";

    // The honest client is unaffected.
    Net->FindReplica(1, HonestTarget)->Server_SetHealth(++HonestValue);
    Net->Tick(2);
    EXPECT_EQ(HonestTarget->Health, HonestValue);
  }

  ANetHostileTarget* Target = nullptr;
  ANetHostileTarget* HonestTarget = nullptr;
  FNetworkGUID TargetGUID = 0;
  FString AttackerName;
  int32 HonestValue = 0;
  double ClockSeconds = 1000.0;
};

TEST_F(HostileInputTest, HugeBlockLengthsAndCountsAreRefused) {
  const uint64 Sizes[] = {1ull << 31, (1ull << 32) - 1, 1ull << 63, ~0ull};
  for (uint64 Size : Sizes) {
    SCOPED_TRACE(Size);
    ExpectContained("block length", {CallPacket(TargetGUID, "Server_SetHealth", IntArgs({5}), &Size)});
    ExpectContained("block length of a call without arguments", {CallPacket(TargetGUID, "Server_Ping", FBitWriter(), &Size)});
    FBitWriter Count;
    WritePacked(Count, Size);
    WriteInt(Count, 7);
    ExpectContained("array count", {CallPacket(TargetGUID, "Server_SetList", Count)});
    FBitWriter StringLength;
    WritePacked(StringLength, Size);
    ExpectContained("name length", {CallPacket(TargetGUID, "Server_SetTag", StringLength)});
  }
}

TEST_F(HostileInputTest, ArraysCannotPromiseMoreThanThePacketHolds) {
  // 64 K elements claimed with almost nothing behind them, and 64 KB of elements whose
  // count is one more than there are.
  const uint32 Count = 64 * 1024;
  FBitWriter Claimed;
  WritePacked(Claimed, Count);
  WriteInt(Claimed, 1);
  FBitWriter Short;
  WritePacked(Short, Count);
  for (uint32 I = 0; I + 1 < Count; ++I) WriteInt(Short, 1);
  ExpectContained("64 K array", {CallPacket(TargetGUID, "Server_SetList", Claimed), CallPacket(TargetGUID, "Server_SetList", Short)});
}

TEST_F(HostileInputTest, MadeUpNamesAreLookedUpNeverAdded) {
  std::mt19937 Random(12);
  const auto Functions = static_cast<uint32>(QD::Net::FunctionTableOf(ANetHostileTarget::StaticClass()).size());
  TArray<TArray<uint8>> Short;
  Short.push_back(CallPacket(TargetGUID, Functions, IntArgs({1})));
  Short.push_back(CallPacket(TargetGUID, 0xFFFFFFFFu, IntArgs({1})));
  for (int32 I = 0; I < 48; ++I) Short.push_back(CallPacket(TargetGUID, Functions + Random() % 100000, IntArgs({1})));
  ExpectContained("unknown function numbers", Short);

  TArray<TArray<uint8>> Tags;
  for (int32 I = 0; I < 50; ++I) {
    FBitWriter Args;
    FString Text = MadeUpName(Random, 200);
    Args << Text;
    Tags.push_back(CallPacket(TargetGUID, "Server_SetTag", Args));
  }
  ExpectContained("unknown name arguments", Tags);

  // A name the server knows still arrives.
  Net->FindReplica(0, Target)->Server_SetTag(FName("Health"));
  Net->Tick(2);
  EXPECT_EQ(Target->Tag, FName("Health"));

  // More than the refusal threshold: the connection closes on the way.
  TArray<TArray<uint8>> Unknown;
  for (int32 I = 0; I < 600; ++I) Unknown.push_back(CallPacket(TargetGUID, Functions + Random(), IntArgs({1})));
  Target->Tag = FName();
  ExpectContained("600 unknown function numbers", Unknown);
}

TEST_F(HostileInputTest, ReferencesToServerOnlyObjectsAndClassDefaultsResolveToNone) {
  // A server-only actor (never sent to anyone) holding a sub-object under stable names.
  auto* Hidden = SpawnNetActor<ANetTestActor>(Net->GetServerWorld());
  Hidden->bAlwaysRelevant = false;
  Hidden->bOnlyRelevantToOwner = true;
  UObject* Inner = NewObject<UNetTestSubObject>(static_cast<UObject*>(Hidden->GetRootComponent()), FName("Inner"), RF_DefaultSubObject);
  const FString InnerPath = Inner->GetPathName(Net->GetServerWorld());
  UObject* Default = ANetTestActor::StaticClass()->GetDefaultObject();
  const FString DefaultPath = Default->GetPathName();
  // Both paths do name their objects: it is the checks that refuse them.
  ASSERT_EQ(QD::Net::FindObjectByPathNoAdd(Net->GetServerWorld(), InnerPath), Inner);
  ASSERT_EQ(QD::Net::FindObjectByPathNoAdd(nullptr, DefaultPath), Default);
  Net->Tick(1);

  Target->Touched = "untouched";
  for (const auto& [Kind, Path] : {std::pair{ERefKind::WorldPath, InnerPath}, std::pair{ERefKind::AbsolutePath, DefaultPath},
                                   std::pair{ERefKind::WorldPath, FString("../x")}}) {
    SCOPED_TRACE(Path);
    Send(CallPacket(TargetGUID, "Server_Touch", PathArgs(Kind, Path)));
    Net->Tick(2);
    EXPECT_EQ(Target->Touched, "None");
    Target->Touched = "untouched";
  }
}

TEST_F(HostileInputTest, AnArgumentBlockMustBeConsumedExactly) {
  FBitWriter Longer = IntArgs({5, 6});
  FBitWriter Bit = IntArgs({5});
  Bit.WriteBit(true);
  ExpectContained("oversized blocks", {CallPacket(TargetGUID, "Server_SetHealth", Longer), CallPacket(TargetGUID, "Server_SetHealth", Bit),
                                       CallPacket(TargetGUID, "Server_Ping", IntArgs({1}))});
  // The exact block is accepted.
  Send(CallPacket(TargetGUID, "Server_SetHealth", IntArgs({5})));
  Net->Tick(2);
  EXPECT_EQ(Target->Health, 5);
}

TEST_F(HostileInputTest, ThousandsOfRefusedCallsInOneFrameCloseTheConnection) {
  // Calls on the honest client's actor, which the attacker does not own.
  const FNetworkGUID Unowned = Net->GetServerDriver()->GetGUIDForObject(HonestTarget);
  TArray<TArray<uint8>> Packets;
  for (int32 I = 0; I < 10000; ++I) Packets.push_back(CallPacket(Unowned, "Server_SetHealth", IntArgs({I})));
  const int32 RejectedBefore = Net->GetServerDriver()->GetStats().RejectedRemoteCalls;
  ExpectContained("10,000 refused calls", Packets);
  EXPECT_EQ(Num(Net->GetServerDriver()->GetClientConnections()), 1) << "the attacker was disconnected";
  EXPECT_LE(Net->GetServerDriver()->GetStats().RejectedRemoteCalls - RejectedBefore,
            Net->GetServerDriver()->GetSettings().MaxRefusalsPerWindow + 1)
      << "nothing is read from a closed connection";
}

TEST_F(HostileInputTest, SplitPacketsAreBoundedAndMustBeWhole) {
  UNetDriver* Server = Net->GetServerDriver();
  Server->GetSettings().MaxReassembledBytes = 4096;
  auto Part = [](ENetMessage Kind, std::size_t Size) {
    TArray<uint8> Bytes(Size + 1, 0x55);
    Bytes[0] = static_cast<uint8>(Kind);
    return Bytes;
  };
  // A whole call in two parts arrives.
  TArray<uint8> Call = CallPacket(TargetGUID, "Server_SetHealth", IntArgs({9}));
  TArray<uint8> First{static_cast<uint8>(ENetMessage::Fragment)};
  First.insert(First.end(), Call.begin(), Call.begin() + 4);
  TArray<uint8> Last{static_cast<uint8>(ENetMessage::LastFragment)};
  Last.insert(Last.end(), Call.begin() + 4, Call.end());
  Send(First);
  Send(Last);
  Net->Tick(2);
  EXPECT_EQ(Target->Health, 9);

  for (bool bCutShort : {true, false}) {
    SCOPED_TRACE(bCutShort ? "cut short" : "too large");
    auto Link = Net->ConnectRawLink();
    RawLogin(*Net, *Link, "?Name=Parts");
    ASSERT_EQ(Num(Server->GetClientConnections()), 3);
    FLogCapture Log;
    if (bCutShort) {
      Link->Send(ENetLane::Reliable, Part(ENetMessage::Fragment, 100));
      Link->Send(ENetLane::Reliable, TArray<uint8>{static_cast<uint8>(ENetMessage::KeepAlive)});
    } else {
      for (int32 I = 0; I < 100; ++I) Link->Send(ENetLane::Reliable, Part(ENetMessage::Fragment, 1000));
    }
    Net->Tick(2);
    EXPECT_FALSE(Link->IsOpen());
    EXPECT_TRUE(Log.ContainsSubstring(bCutShort ? "A split packet was cut short." : "A split packet is too large."));
    EXPECT_EQ(Num(Server->GetClientConnections()), 2);
  }
}

TEST_F(HostileInputTest, RefusalWarningsAreRateLimitedPerConnection) {
  FLogCapture Log;
  // Known names that are not server functions.
  Send(CallPacket(TargetGUID, "OnRep_Health", IntArgs({1})));
  Send(CallPacket(TargetGUID, "OnRep_Label", FBitWriter()));
  Net->Tick(2);
  ClockSeconds += 5.0;
  Send(CallPacket(TargetGUID, "OnRep_Health", IntArgs({1})));
  Net->Tick(2);
  TArray<FString> Warnings;
  for (const FLogLine& Line : Log.GetLines()) {
    if (Line.Verbosity == ELogVerbosity::Warning) Warnings.push_back(Line.Message);
  }
  ASSERT_EQ(Num(Warnings), 2);
  EXPECT_NE(Warnings[0].find("OnRep_Health"), std::string::npos) << Warnings[0];
  EXPECT_NE(Warnings[1].find("1 more refused"), std::string::npos) << Warnings[1];
  EXPECT_EQ(Net->GetServerDriver()->GetStats().RejectedRemoteCalls, 3);
  EXPECT_EQ(Num(Net->GetServerDriver()->GetClientConnections()), 2);
}

}  // namespace

namespace {

class HostileLoginTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.ServerClock = [this] { return ClockSeconds; };
    return Options;
  }
  int32 NumOpen() const {
    int32 Count = 0;
    for (UNetConnection* C : Net->GetServerDriver()->GetClientConnections()) Count += C->GetConnectionState() == ENetConnectionState::Open;
    return Count;
  }
  double ClockSeconds = 50.0;
};

TEST_F(HostileLoginTest, SilentConnectionsAreCappedAndTimedOut) {
  UNetDriver* Server = Net->GetServerDriver();
  const int32 Names = FName::GetNameTableSize();
  const int32 Objects = FUObjectArray::Get().GetObjectCount();
  FLogCapture Log;
  TArray<std::shared_ptr<FLoopbackLink>> Silent;
  for (int32 I = 0; I < 1000; ++I) Silent.push_back(Net->ConnectRawLink());
  Net->Tick(1);
  EXPECT_EQ(Num(Server->GetClientConnections()), 2 + Server->GetSettings().MaxPendingConnections);
  EXPECT_EQ(Log.CountAtVerbosity(ELogVerbosity::Warning), 1) << "turned-away links are reported once";
  int32 TurnedAway = 0;
  for (const auto& Link : Silent) TurnedAway += !Link->IsOpen();
  EXPECT_EQ(TurnedAway, 1000 - Server->GetSettings().MaxPendingConnections);

  ClockSeconds += Server->GetSettings().LoginTimeoutSeconds - 0.5;
  Net->Tick(1);
  EXPECT_EQ(Num(Server->GetClientConnections()), 2 + Server->GetSettings().MaxPendingConnections) << "not yet";
  ClockSeconds += 1.0;
  Net->Tick(2);
  EXPECT_EQ(Num(Server->GetClientConnections()), 2);
  for (const auto& Link : Silent) EXPECT_FALSE(Link->IsOpen());
  Silent.clear();
  Net->Tick(1);
  EXPECT_LE(FName::GetNameTableSize(), Names + 4);
  EXPECT_LE(FUObjectArray::Get().GetObjectCount(), Objects + 4);

  // Honest clients still join and play.
  EXPECT_NE(Net->AddClient("?Name=Late"), INDEX_NONE);
  EXPECT_EQ(NumOpen(), 3);
}

TEST_F(HostileLoginTest, OneAddressHoldsOnlyAFewOfThePlacesOfThoseLoggingIn) {
  UNetDriver* Server = Net->GetServerDriver();
  const int32 Cap = Server->GetSettings().MaxPendingConnectionsPerAddress;
  const auto CountOpen = [](const TArray<std::shared_ptr<FLoopbackLink>>& Links) {
    int32 Open = 0;
    for (const auto& Link : Links) Open += Link->IsOpen();
    return Open;
  };
  const auto CountWarningsNaming = [](const FLogCapture& Log, const char* Address) {
    int32 Count = 0;
    for (const FLogLine& Line : Log.GetLines()) {
      Count += Line.Verbosity == ELogVerbosity::Warning && Line.Message.find(Address) != std::string::npos;
    }
    return Count;
  };
  FLogCapture Log;
  TArray<std::shared_ptr<FLoopbackLink>> Flood;
  for (int32 Frame = 0; Frame < 3; ++Frame) {
    for (int32 I = 0; I < 100; ++I) Flood.push_back(Net->ConnectRawLink("10.0.0.66"));
    Net->Tick(1);
  }
  EXPECT_EQ(CountOpen(Flood), Cap);
  EXPECT_EQ(CountWarningsNaming(Log, "10.0.0.66"), 1) << "one warning per window, naming the address";

  // Another address, and a client without one, still log in.
  auto Other = Net->ConnectRawLink("10.0.0.7");
  RawLogin(*Net, *Other, "?Name=Other");
  EXPECT_TRUE(Other->IsOpen());
  EXPECT_NE(Net->AddClient("?Name=Honest"), INDEX_NONE);
  EXPECT_EQ(NumOpen(), 4);

  // Once the flood's connections time out, the address has its few places again, never more.
  ClockSeconds += Server->GetSettings().LoginTimeoutSeconds + 1.0;
  Net->Tick(1);
  EXPECT_EQ(CountOpen(Flood), 0);
  for (int32 I = 0; I < 100; ++I) Flood.push_back(Net->ConnectRawLink("10.0.0.66"));
  Net->Tick(1);
  EXPECT_EQ(CountOpen(Flood), Cap);
  EXPECT_EQ(CountWarningsNaming(Log, "10.0.0.66"), 2);
  EXPECT_EQ(NumOpen(), 4);
}

// Many addresses with a few each fill the places of those logging in only up to the reserve:
// an address with none waiting still gets in, and one turned away is reported.
TEST_F(HostileLoginTest, ManyAddressesLeaveTheReserveToAddressesWithNoneWaiting) {
  UNetDriver* Server = Net->GetServerDriver();
  const FNetDriverSettings& Settings = Server->GetSettings();
  TArray<std::shared_ptr<FLoopbackLink>> Flood;
  for (int32 Address = 0; Address < 40; ++Address) {
    for (int32 I = 0; I < Settings.MaxPendingConnectionsPerAddress; ++I) {
      Flood.push_back(Net->ConnectRawLink(*FString::Printf("10.1.0.%d", Address)));
    }
  }
  FLogCapture Log;
  Net->Tick(1);
  int32 Open = 0;
  for (const auto& Link : Flood) Open += Link->IsOpen();
  EXPECT_EQ(Open, Settings.MaxPendingConnections);
  // The reserve went to addresses that had none waiting, one each.
  int32 AddressesIn = 0;
  for (int32 Address = 0; Address < 40; ++Address) {
    AddressesIn += Flood[static_cast<std::size_t>(Address * Settings.MaxPendingConnectionsPerAddress)]->IsOpen();
  }
  EXPECT_EQ(AddressesIn, (Settings.MaxPendingConnections - Settings.PendingConnectionsReserve) /
                                 Settings.MaxPendingConnectionsPerAddress +
                             Settings.PendingConnectionsReserve);
  EXPECT_TRUE(Log.ContainsSubstring("which had none waiting to log in")) << "a newcomer was turned away";
  // Once the flood times out, a new address logs in at once.
  ClockSeconds += Settings.LoginTimeoutSeconds + 1.0;
  Net->Tick(1);
  auto Honest = Net->ConnectRawLink("10.0.0.9");
  RawLogin(*Net, *Honest, "?Name=Honest");
  EXPECT_TRUE(Honest->IsOpen());
}

TEST_F(HostileLoginTest, BadAndDuplicateIdsAndNamesAreRefused) {
  ASSERT_NE(Net->AddClient("?Name=Ann?Id=P1"), INDEX_NONE);
  const FString Huge(100 * 1024, 'x');
  const struct {
    const char* Case;
    FString Options;
    const char* Reason;
  } Cases[] = {
      {"duplicate id", "?Name=Bob?Id=P1", "The player id is already in use."},
      {"duplicate id in other case", "?Id=p1", "The player id is already in use."},
      {"path id", "?Id=../x", "The player id is not valid."},
      {"id made like the server's", "?Id=_P256", "The player id is not valid."},
      {"100 KB id", "?Id=" + Huge, "The join options are too long."},
      {"id at the length limit plus one", "?Id=" + FString(65, 'a'), "The player id is not valid."},
      {"control characters in the name", "?Name=Evil\n\x1b[31mred", "The player name is not valid."},
      {"a C1 control (CSI) in the name", "?Name=Evil\xC2\x9B" "31mred", "The player name is not valid."},
      {"a raw CSI byte in the name", "?Name=Evil\x9B" "31mred", "The player name is not valid."},
      {"an overlong slash in the name", "?Name=a\xC0\xAF", "The player name is not valid."},
      {"a cut-off character in the name", "?Name=a\xE2\x80", "The player name is not valid."},
      {"a surrogate in the name", "?Name=a\xED\xA0\x80", "The player name is not valid."},
      {"a bidi override in the name", "?Name=a\xE2\x80\xAEnnA", "The player name is not valid."},
      {"a zero-width joiner in the name", "?Name=A\xE2\x80\x8Dnn", "The player name is not valid."},
  };
  const int32 Objects = FUObjectArray::Get().GetObjectCount();
  const int32 Names = FName::GetNameTableSize();
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Case);
    FLogCapture Log;
    // From another machine than Ann's, which could take her place as a returning player.
    auto Link = Net->ConnectRawLink("10.0.0.5");
    RawLogin(*Net, *Link, Case.Options);
    Net->Tick(1);
    EXPECT_FALSE(Link->IsOpen());
    EXPECT_EQ(NumOpen(), 3);
    EXPECT_TRUE(Log.ContainsSubstring(Case.Reason));
    for (const FLogLine& Line : Log.GetLines()) {
      EXPECT_EQ(Line.Message.find('\n'), std::string::npos);
      EXPECT_EQ(Line.Message.find('\x1b'), std::string::npos);
      EXPECT_LT(Line.Message.size(), 1000u);
    }
  }
  Net->Tick(1);
  EXPECT_LE(FUObjectArray::Get().GetObjectCount(), Objects + 4);
  EXPECT_LE(FName::GetNameTableSize(), Names + 4);

  // Names in any script are welcome, and the log shows them escaped.
  {
    FLogCapture Log;
    const int32 Accented = Net->AddClient("?Name=\xC3\x85sa \xE6\x9D\x8E \xF0\x9F\x99\x82");
    ASSERT_NE(Accented, INDEX_NONE);
    EXPECT_EQ(Net->GetServerPlayerController(Accented)->GetPlayerState()->GetPlayerName(), "\xC3\x85sa \xE6\x9D\x8E \xF0\x9F\x99\x82");
    for (const FLogLine& Line : Log.GetLines()) {
      for (char C : Line.Message) EXPECT_TRUE(static_cast<uint8>(C) >= 0x20 && static_cast<uint8>(C) < 0x7F) << Line.Message;
    }
  }

  // No id or an empty one: the server assigns one no client can choose.
  const int32 Empty = Net->AddClient("?Name=Cy?Id=");
  ASSERT_NE(Empty, INDEX_NONE);
  const FString Assigned = Net->GetServerPlayerController(Empty)->GetPlayerState()->GetUniqueId();
  EXPECT_FALSE(Assigned.empty());
  EXPECT_FALSE(IsValidClientPlayerId(Assigned)) << Assigned;
  EXPECT_TRUE(IsValidClientPlayerId("P1.a-b_c"));
}

}  // namespace

namespace {

TEST_F(HostileLoginTest, OnlyALoginThatAnswersTheChallengeGetsIn) {
  FLogCapture Log;
  // Straight to the login, as a forged source that never sees the server's replies would.
  auto Blind = Net->ConnectRawLink();
  Blind->Send(ENetLane::Reliable, LoginPacket(12345, "?Name=Blind"));
  // A wrong answer.
  auto Wrong = Net->ConnectRawLink();
  Wrong->Send(ENetLane::Reliable, HelloPacket());
  Net->Tick(1);
  uint64 Challenge = 0;
  EXPECT_EQ(TakeMessages(*Wrong, &Challenge), TArray<ENetMessage>{ENetMessage::Challenge});
  Wrong->Send(ENetLane::Reliable, LoginPacket(Challenge + 1, "?Name=Wrong"));
  Net->Tick(2);
  EXPECT_FALSE(Blind->IsOpen());
  EXPECT_FALSE(Wrong->IsOpen());
  EXPECT_EQ(NumOpen(), 2);
  EXPECT_TRUE(Log.ContainsSubstring("The login does not answer the server's challenge."));

  // The right answer logs in.
  auto Right = Net->ConnectRawLink();
  RawLogin(*Net, *Right, "?Name=Right");
  EXPECT_TRUE(Right->IsOpen());
  EXPECT_EQ(NumOpen(), 3);
}

TEST_F(HostileLoginTest, QuietConnectionsTimeOutAndBothEndsLogTheReason) {
  UNetDriver* Server = Net->GetServerDriver();
  auto Quiet = Net->ConnectRawLink();
  RawLogin(*Net, *Quiet, "?Name=Quiet");
  ASSERT_EQ(NumOpen(), 3);
  const uint64 SentBefore = Net->GetServerEnd(0)->GetBytesSent();

  // Idle for longer than the keepalive interval: the server speaks.
  ClockSeconds += Server->GetSettings().KeepAliveIntervalSeconds + 0.1;
  Net->Tick(1);
  EXPECT_GT(Net->GetServerEnd(0)->GetBytesSent(), SentBefore) << "a keepalive went out";

  FLogCapture Log;
  TakeMessages(*Quiet);
  ClockSeconds += Server->GetSettings().ConnectionTimeoutSeconds;
  // The honest clients said something meanwhile (their drivers keep their own clocks); the
  // quiet one did not.
  for (int32 I = 0; I < 2; ++I) Net->GetClientEnd(I)->Send(ENetLane::Reliable, TArray<uint8>{static_cast<uint8>(ENetMessage::KeepAlive)});
  Net->Tick(1);
  EXPECT_FALSE(Quiet->IsOpen());
  EXPECT_EQ(NumOpen(), 2);
  EXPECT_TRUE(Log.ContainsSubstring("The connection timed out."));
  const TArray<ENetMessage> Last = TakeMessages(*Quiet);
  ASSERT_FALSE(Last.empty());
  EXPECT_EQ(Last.back(), ENetMessage::Disconnect) << "the reason went to the peer";

  // A client told why logs it.
  Log.Clear();
  Net->GetServerDriver()->Shutdown();
  Net->Tick(1);
  EXPECT_TRUE(Log.ContainsSubstring("The server closed the connection: The server shut down."));
}

TEST_F(HostileLoginTest, ReliableTrafficIsSplitToThePacketSizeAndABacklogDisconnects) {
  // Honest client 0's link carries at most 200 bytes a packet.
  Net->GetServerEnd(0)->SetMaxPacketSize(200);
  Net->GetClientEnd(0)->SetMaxPacketSize(200);
  auto* Actor = SpawnNetActor<ANetTestActor>(Net->GetServerWorld());
  Actor->Label = FString(5000, 'L');
  Net->Tick(2);
  ANetTestActor* Replica = Net->FindReplica(0, Actor);
  ASSERT_NE(Replica, nullptr);
  EXPECT_EQ(Replica->Label, Actor->Label);
  EXPECT_EQ(Net->GetServerEnd(0)->GetOversizedDropped(), 0);

  // A logged-in peer that never reads falls behind and is let go; the others carry on.
  Net->GetServerDriver()->GetSettings().MaxQueuedBytes = 64 * 1024;
  auto Sink = Net->ConnectRawLink();
  RawLogin(*Net, *Sink, "?Name=Sink");
  FLogCapture Log;
  for (int32 I = 0; I < 40 && Sink->IsOpen(); ++I) {
    Actor->Label = FString(4000, static_cast<char>('a' + I % 26));
    Net->Tick(1);
  }
  EXPECT_FALSE(Sink->IsOpen());
  EXPECT_TRUE(Log.ContainsSubstring("The peer fell too far behind."));
  EXPECT_EQ(NumOpen(), 2);
  EXPECT_EQ(Net->FindReplica(1, Actor)->Label, Actor->Label);
}

// Echoes and numbers from a peer are its word: a round trip is timed only from a stamp this
// server sent and has not had back, never below 0; counts and numbers that cannot be true
// move no figure.
TEST_F(HostileLoginTest, TimingFromAPeerIsBelievedOnlyWhereItCanBeTrue) {
  auto Peer = Net->ConnectRawLink();
  RawLogin(*Net, *Peer, "?Name=Timer");
  UNetConnection* Connection = Net->GetServerDriver()->GetClientConnections().back();
  ASSERT_EQ(Connection->GetConnectionState(), ENetConnectionState::Open);
  // The welcome carried stamp 1.
  const auto Echo = [&](uint64 Id, uint64 HoldMicros, uint64 Expected = 0, uint64 Received = 0) {
    FBitWriter Packet;
    QD::Net::WriteMessageType(Packet, ENetMessage::PingEcho);
    for (uint64 Value : {Id, HoldMicros, Expected, Received}) WritePacked(Packet, Value);
    Peer->Send(ENetLane::Reliable, Packet.GetBuffer());
    Net->Tick(1);
  };
  const auto Numbered = [&](uint64 Number) {
    FBitWriter Packet;
    QD::Net::WriteMessageType(Packet, ENetMessage::Sequence);
    WritePacked(Packet, Number);
    Peer->Send(ENetLane::Unreliable, Packet.GetBuffer());
    Net->Tick(1);
  };
  FLogCapture Log;
  ClockSeconds += 0.25;
  for (uint64 Id : {0ull, 2ull, 7777ull, 1ull << 40}) Echo(Id, 0);  // never sent, not yet, or not a number
  EXPECT_EQ(Connection->AvgLag, 0.0f);
  // A hold is believed up to one of the server's frames (the fixture's 1/60 s), so a peer that
  // claims it held the stamp for most of the round trip shows no shorter one.
  const double Frame = 1.0 / 60.0;
  Echo(1, 50000);
  EXPECT_NEAR(Connection->AvgLag, 0.25 - Frame, 1e-6) << "the round trip less a hold of at most a frame";
  ClockSeconds += 0.5;
  Echo(1, 0);
  EXPECT_NEAR(Connection->AvgLag, 0.25 - Frame, 1e-6) << "a stamp answered already";

  // A hold longer than the whole round trip, or of the largest figure, takes a frame off.
  ClockSeconds += Net->GetServerDriver()->GetSettings().PingIntervalSeconds;
  Net->Tick(1);  // the keepalive carries stamp 2
  ClockSeconds += 0.1;
  Echo(2, 0xFFFFFFFFull);
  EXPECT_NEAR(Connection->AvgLag, (0.25 - Frame + 0.1 - Frame) / 2, 1e-6);
  // A true short hold is still taken off.
  ClockSeconds += Net->GetServerDriver()->GetSettings().PingIntervalSeconds;
  Net->Tick(1);
  ClockSeconds += 0.1;
  Echo(3, 5000);
  EXPECT_NEAR(Connection->AvgLag, (0.25 - Frame + 0.1 - Frame + 0.095) / 3, 1e-6);

  // Counts of packets this server never sent, and counts that shrink, are not believed.
  Echo(2, 0, 5, 1);
  EXPECT_EQ(Connection->OutPacketsLostPercentage, 0.0f);
  // A number far ahead is refused; one that cannot be (0) ends the packet.
  Numbered(1ull << 20);
  Numbered(0);
  Numbered(3);
  // The second that holds number 3 ends within a second of world time.
  EXPECT_TRUE(Net->TickUntil([&] { return Connection->InPacketsLostPercentage > 0.0f; }, 61));
  EXPECT_NEAR(Connection->InPacketsLostPercentage, 200.0f / 3.0f, 1e-3) << "numbers 1 and 2 are lost";
  EXPECT_TRUE(Log.ContainsSubstring("an unreliable packet numbered far ahead"));
  // Only the server stamps.
  FBitWriter Stamp;
  QD::Net::WriteMessageType(Stamp, ENetMessage::PingStamp);
  for (uint64 Value : {1ull, 0ull, 0ull, 0ull}) WritePacked(Stamp, Value);
  const int32 Malformed = Net->GetServerDriver()->GetStats().MalformedPackets;
  Peer->Send(ENetLane::Reliable, Stamp.GetBuffer());
  Net->Tick(1);
  EXPECT_EQ(Net->GetServerDriver()->GetStats().MalformedPackets, Malformed + 1);
  EXPECT_TRUE(Peer->IsOpen());
}

}  // namespace
