#pragma once
// Replication bookkeeping of one connection; shared by the driver's implementation files only.

#include <memory>

#include "Core/CoreMinimal.h"
#include "Net/BitArchive.h"
#include "Net/NetTypes.h"
#include "Net/RepLayout.h"
#include "Object/WeakObjectPtr.h"
#include "World/EngineTypes.h"

// One object (the actor itself, a component or a sub-object) as this connection has it.
struct FNetObjectChannelState {
  FNetworkGUID GUID = 0;
  FWeakObjectPtr Object;
  std::unique_ptr<FRepShadowState> Shadow;
  bool bInitialSent = false;
  // The last write left something the peer could not resolve yet; it goes again.
  bool bPendingResend = false;
};

// One actor open on this connection. Where it stands in the actor's replication passes is
// kept beside the actor (FActorConnectionSlot), so a pass touches it only to write it.
struct FActorChannelState {
  FNetworkGUID ActorGUID = 0;
  // Tells this opening of the channel from any other (unique within a driver).
  uint64 Serial = 0;
  FWeakObjectPtr Actor;
  ENetRole SentRole = ROLE_None;
  // The connection owned the actor when it was last written.
  bool bSentAsOwner = false;
  bool bPendingResend = false;
  TArray<FNetObjectChannelState> Objects;  // [0] is the actor

  FNetObjectChannelState* FindObject(FNetworkGUID GUID) {
    for (auto& Object : Objects) {
      if (Object.GUID == GUID) return &Object;
    }
    return nullptr;
  }
};

// Input refused from this peer: warnings are rate-limited, and too many refusals in one
// window close the connection.
struct FNetRefusalState {
  double WindowStart = -1.0;
  int32 InWindow = 0;
  double LastWarning = -1.0;
  int32 Suppressed = 0;
};

// Round trips of one connection. The server stamps its traffic and times the echoes; the
// client echoes the latest stamp with its next traffic, saying how long it held it.
struct FNetPingState {
  static constexpr int32 MaxOutstanding = 8;
  static constexpr int32 MaxSamples = 4;
  struct FStamp {
    uint32 Id = 0;
    double SentTime = 0.0;
  };
  // Server: stamps sent and not echoed yet, oldest first; the latest round trips.
  TArray<FStamp> Outstanding;
  uint32 LastStampId = 0;
  double LastStampTime = -1.0;
  TArray<float> Samples;
  int32 NextSample = 0;
  // Client: the stamp to echo (0: none) and when it came.
  uint32 EchoId = 0;
  double EchoReceivedTime = -1.0;
  // Unreliable packets this end numbered, and the peer's latest counts of them.
  uint32 UnreliableSent = 0;
  bool bHasPeerCounts = false;
  uint32 PeerExpected = 0;
  uint32 PeerReceived = 0;
};

struct FNetConnectionState {
  FNetRefusalState Refusals;
  FNetPingState Ping;
  // When the link was accepted and when the peer last sent anything (the driver's clock).
  double OpenedTime = 0.0;
  double LastReceiveTime = 0.0;
  double LastSendTime = 0.0;
  // Server: the number this connection's login must carry (0: no Hello yet).
  uint64 Challenge = 0;
  // Parts of a split reliable packet received so far.
  TArray<uint8> Reassembly;
  TMap<FNetworkGUID, FActorChannelState> ActorChannels;
  // Every object id this peer can resolve (actors and their sub-objects that are open).
  TSet<FNetworkGUID> KnownGUIDs;
  // Traffic waiting for the next net send: one reliable packet, unreliable calls one each.
  FBitWriter Reliable;
  TArray<FBitWriter> Unreliable;
};
