// Round trips and packet loss. The server stamps each connection's traffic once a ping
// interval; the client echoes the latest stamp with its next traffic and says how long it held
// it (believed up to one of the server's frames: it answers at its next flush), so the server's
// figure is the time on the wire. The stamp carries the server's
// figures back, so a client shows the same ping as the server does for it. Unreliable packets
// are numbered: gaps are loss, and each side tells the other what it saw of the other's.

#include <algorithm>
#include <cmath>

#include "Net/NetConnection.h"
#include "Net/NetDriver.h"
#include "Net/NetDriverInternals.h"

using namespace QD::Net;

namespace {
// Round trips and holds travel in microseconds; beyond a minute a figure means nothing.
constexpr uint32 MaxReportedMicros = 60u * 1000u * 1000u;
// The furthest one unreliable packet's number may jump ahead of the last one seen: beyond
// it the number is not believed, so one packet cannot fake a flood of loss.
constexpr uint32 MaxSequenceJump = 1u << 16;

uint32 ToMicros(double Seconds) {
  if (!(Seconds > 0.0)) return 0;
  return static_cast<uint32>(std::min(std::llround(Seconds * 1e6), static_cast<long long>(MaxReportedMicros)));
}

// A stamp and an echo carry the same four numbers: the stamp's id, one figure (the sender's
// average round trip in a stamp, the hold in an echo), and the counts of the other end's
// unreliable packets expected and received.
struct FTimingFields {
  uint32 Id = 0, Figure = 0, Expected = 0, Received = 0;
};

void WriteTiming(FBitWriter& Ar, ENetMessage Type, FTimingFields Fields) {
  WriteMessageType(Ar, Type);
  Ar.SerializeIntPacked(Fields.Id);
  Ar.SerializeIntPacked(Fields.Figure);
  Ar.SerializeIntPacked(Fields.Expected);
  Ar.SerializeIntPacked(Fields.Received);
}

bool ReadTiming(FBitReader& Ar, FTimingFields& Fields) {
  Ar.SerializeIntPacked(Fields.Id);
  Ar.SerializeIntPacked(Fields.Figure);
  Ar.SerializeIntPacked(Fields.Expected);
  Ar.SerializeIntPacked(Fields.Received);
  return !Ar.IsError();
}
}  // namespace

void FNetDriverInternals::QueueTiming(UNetConnection* Connection) {
  if (Connection->GetConnectionState() != ENetConnectionState::Open) return;
  FNetConnectionState& State = Connection->GetState();
  FNetPingState& Ping = State.Ping;
  // Only a flush that sends anyway carries timing (in its reliable part, which the
  // unreliable calls may lack); a client owes its echo at once, so that the hold it reports
  // stays within a frame, which is all the server believes of it.
  const bool bEchoDue = !Driver->IsServer() && Ping.EchoId != 0;
  if (State.Reliable.GetNumBits() == 0 && State.Unreliable.empty() && !bEchoDue) return;
  const double Now = Driver->GetClockSeconds();
  uint32 Expected = Connection->UnreliableExpected;
  uint32 Received = Connection->UnreliableReceived;
  if (Driver->IsServer()) {
    const double Interval = Driver->GetSettings().PingIntervalSeconds;
    if (Ping.LastStampTime >= 0.0 && Now - Ping.LastStampTime < Interval) return;
    if (++Ping.LastStampId == 0) ++Ping.LastStampId;
    if (Num(Ping.Outstanding) >= FNetPingState::MaxOutstanding) Ping.Outstanding.erase(Ping.Outstanding.begin());
    Ping.Outstanding.push_back({Ping.LastStampId, Now});
    Ping.LastStampTime = Now;
    WriteTiming(State.Reliable, ENetMessage::PingStamp,
                {Ping.LastStampId, ToMicros(Connection->AvgLag), Expected, Received});
    return;
  }
  if (Ping.EchoId == 0) return;
  const uint32 Id = Ping.EchoId;
  Ping.EchoId = 0;
  WriteTiming(State.Reliable, ENetMessage::PingEcho, {Id, ToMicros(Now - Ping.EchoReceivedTime), Expected, Received});
}

void FNetDriverInternals::ReceivePingStamp(UNetConnection* Connection, FBitReader& Ar) {
  FTimingFields Fields;
  if (!ReadTiming(Ar, Fields)) return;
  const auto [Id, Average, Expected, Received] = Fields;
  if (Id == 0) {
    Ar.SetError();
    return;
  }
  FNetPingState& Ping = Connection->GetState().Ping;
  // A newer stamp replaces one not echoed yet: only the latest says how the link is now.
  Ping.EchoId = Id;
  Ping.EchoReceivedTime = Driver->GetClockSeconds();
  if (Average <= MaxReportedMicros) Connection->AvgLag = float(double(Average) / 1e6);
  ApplyPeerCounts(Connection, Expected, Received);
}

void FNetDriverInternals::ReceivePingEcho(UNetConnection* Connection, FBitReader& Ar) {
  FTimingFields Fields;
  if (!ReadTiming(Ar, Fields)) return;
  // Plain copies: a lambda below captures the id, which a structured binding cannot be here.
  const uint32 Id = Fields.Id, Hold = Fields.Figure, Expected = Fields.Expected, Received = Fields.Received;
  FNetPingState& Ping = Connection->GetState().Ping;
  // Only a stamp this end sent and has not had back counts; anything else (never sent, not
  // sent yet, answered already, or older than the stamps kept) is ignored.
  const auto Found = std::find_if(Ping.Outstanding.begin(), Ping.Outstanding.end(),
                                  [Id](const FNetPingState::FStamp& Stamp) { return Stamp.Id == Id; });
  if (Found != Ping.Outstanding.end()) {
    const double Elapsed = std::max(0.0, Driver->GetClockSeconds() - Found->SentTime);
    // The peer's hold is its word, believed only as far as one frame of this end's pacing: a
    // peer that claims more cannot show everyone a round trip shorter than the one measured.
    const double Held = std::min({double(std::min(Hold, MaxReportedMicros)) / 1e6, FrameSeconds, Elapsed});
    const float RoundTrip = float(Elapsed - Held);
    if (Num(Ping.Samples) < FNetPingState::MaxSamples) {
      Ping.Samples.push_back(RoundTrip);
    } else {
      Ping.Samples[static_cast<std::size_t>(Ping.NextSample)] = RoundTrip;
    }
    Ping.NextSample = (Ping.NextSample + 1) % FNetPingState::MaxSamples;
    double Sum = 0.0;
    for (float Sample : Ping.Samples) Sum += Sample;
    Connection->AvgLag = float(Sum / double(Num(Ping.Samples)));
    // The peer echoes only the latest stamp it has: older ones will not come back.
    Ping.Outstanding.erase(Ping.Outstanding.begin(), Found + 1);
  }
  ApplyPeerCounts(Connection, Expected, Received);
}

void FNetDriverInternals::ApplyPeerCounts(UNetConnection* Connection, uint32 Expected, uint32 Received) {
  FNetPingState& Ping = Connection->GetState().Ping;
  // Counts only grow, never past what this end sent, and a packet counted received was
  // expected; counts that break this are not believed.
  if (Expected > Ping.UnreliableSent || Received > Expected || Expected < Ping.PeerExpected ||
      Received < Ping.PeerReceived) {
    return;
  }
  Connection->OutPacketsLostPercentage = LossPercentage(Expected - Ping.PeerExpected, Received - Ping.PeerReceived);
  Ping.bHasPeerCounts = true;
  Ping.PeerExpected = Expected;
  Ping.PeerReceived = Received;
}

void FNetDriverInternals::ReceiveSequence(UNetConnection* Connection, FBitReader& Ar) {
  uint32 Number = 0;
  Ar.SerializeIntPacked(Number);
  if (Ar.IsError()) return;
  if (Number == 0) {
    Ar.SetError();
    return;
  }
  if (Number > Connection->UnreliableExpected) {
    if (Number - Connection->UnreliableExpected > MaxSequenceJump) {
      RefuseInput(Connection, "an unreliable packet numbered far ahead of the last.");
      return;
    }
    Connection->UnreliableExpected = Number;
  }
  // A late packet (numbered below the highest) fills its gap; a repeated one fills none.
  if (Connection->UnreliableReceived < Connection->UnreliableExpected) ++Connection->UnreliableReceived;
}

TArray<uint8> FNetDriverInternals::NumberUnreliable(UNetConnection* Connection, const FBitWriter& Call) {
  uint32 Number = ++Connection->GetState().Ping.UnreliableSent;
  FBitWriter Packet;
  WriteMessageType(Packet, ENetMessage::Sequence);
  Packet.SerializeIntPacked(Number);
  Packet.AppendBits(Call);
  return Packet.GetBuffer();
}
