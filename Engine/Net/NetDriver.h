#pragma once
// UNetDriver: replication for one world. A server driver listens for clients, gives each a
// connection, and once per frame (the world's net send) sends every relevant replicated actor
// with its components and sub-objects as a delta of what that connection already has. A client
// driver has one connection to the server; at the world's net receive it spawns, pairs, updates
// and destroys actors as the server says, and runs OnRep_ handlers.
//
// Each due actor is first compared once against its own previous pass: a connection that was
// up to date then costs nothing when nothing changed, and values that name no object are
// written once per pass and shared by every connection that needs them.
//
// The driver attaches itself to its world's net receive and net send hooks, so the engine's
// tick pumps it; nothing else drives it.
//
// A client logs in by answering the server's challenge (Hello, Challenge, Login with the join
// options); the server refuses what a peer may not send, rate-limits its warnings about it and
// closes a connection past the settings' limits (FNetDriverSettings). Reliable traffic is split
// to the link's packet size; a closing end tells the other why.

#include <functional>
#include <memory>

#include "Core/CoreMinimal.h"
#include "Net/NetTypes.h"
#include "Object/Delegates.h"
#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"

class AActor;
class INetLink;
class INetListener;
class UFunction;
class UNetConnection;
class UNetDriver;
class UWorld;
struct FNetDriverInternals;

// How the server admits a client: returns the actor that owns the connection (its player
// controller) or none with a reason to refuse. Each server driver has its own; the framework
// installs its game mode's when the driver starts listening (FNetDelegates).
using FNetLoginHandler =
    std::function<AActor*(UWorld* World, UNetConnection* Connection, const FString& Options, FString& OutError)>;
// Told after a login succeeded and the connection opened (calls to the client may flow), and
// when a server connection closes, with its owning actor still alive.
using FNetConnectionHandler = std::function<void(UWorld* World, UNetConnection* Connection)>;

DECLARE_MULTICAST_DELEGATE_OneParam(FOnNetDriverEvent, UNetDriver*);
class FNetDelegates {
 public:
  // A server driver has started listening, before any client is accepted: where the
  // framework installs the driver's login handlers.
  static FOnNetDriverEvent OnServerListening;
};

// Limits of a server driver against what peers send. Times are seconds of the driver's clock
// (real time unless a clock is set).
struct FNetDriverSettings {
  // Refusals of one connection within a window before it is closed, and the window; at most
  // one warning per connection is logged per window.
  int32 MaxRefusalsPerWindow = 100;
  double RefusalWindowSeconds = 1.0;
  // A connection that has not logged in this long after it was accepted is closed; new links
  // past this many connections waiting to log in are turned away.
  double LoginTimeoutSeconds = 5.0;
  int32 MaxPendingConnections = 64;
  // Of those, at most this many from one address (as the transport names it), so that one
  // machine cannot take every place of those still logging in.
  int32 MaxPendingConnectionsPerAddress = 4;
  // Of those, this many only for addresses with none waiting yet, so that many addresses with a
  // few each still leave a place for a new player.
  int32 PendingConnectionsReserve = 8;
  // The longest join options ("?Name=Ann?Id=7") a login may carry.
  std::size_t MaxJoinOptionsLength = 1024;
  // An open connection that has heard nothing for this long is closed; each end sends a
  // keepalive when it has sent nothing for the interval.
  double ConnectionTimeoutSeconds = 15.0;
  double KeepAliveIntervalSeconds = 1.0;
  // The server stamps a connection's traffic at most this often to time its round trip; the
  // stamp rides a flush that sends anyway (a keepalive at the least), so a quiet connection
  // sends nothing more.
  double PingIntervalSeconds = 1.0;
  // Bytes a peer may leave unread on its link before it is disconnected as too far behind,
  // and the largest packet reassembled from the parts of a split one.
  uint64 MaxQueuedBytes = 4u << 20;
  std::size_t MaxReassembledBytes = 1u << 20;
  // Off: every connection is written its own actor messages (none shared between connections)
  // and values are compared without vector instructions. The wire is the same either way; the
  // plain paths are the reference the fast ones are tested against.
  bool bFastPaths = true;
};

struct FNetDriverStats {
  // Bytes handed to the transport during the last net send, and in total.
  uint64 BytesSentLastFlush = 0;
  uint64 TotalBytesSent = 0;
  // Actors considered and actually written during the last net send.
  int32 ActorsConsideredLastFlush = 0;
  int32 ActorsWrittenLastFlush = 0;
  // Calls and packets refused from peers (not owned, malformed, unknown).
  int32 RejectedRemoteCalls = 0;
  int32 MalformedPackets = 0;
};

class UNetDriver : public UObject {
  QD_CLASS(UNetDriver, UObject)

  UNetDriver();
  ~UNetDriver() override;
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // Server: accepts clients from the listener. The world becomes a listen server unless it is
  // a dedicated server already.
  bool InitListen(UWorld* InWorld, std::shared_ptr<INetListener> Listener, FString& OutError);
  // Client: joins through the link with the given options. The world becomes a client.
  bool InitConnect(UWorld* InWorld, std::shared_ptr<INetLink> Link, const FString& Options, FString& OutError);
  // Closes every connection and leaves the world's hooks.
  void Shutdown();
  // Tells the peer why and closes its connection; a server logs out the connection's owner.
  void CloseConnection(UNetConnection* Connection, const FString& Reason);

  // The driver of a world, if it has one.
  static UNetDriver* FindForWorld(const UWorld* World);

  UWorld* GetWorld() const override;
  bool IsServer() const { return bIsServer; }
  UNetConnection* GetServerConnection() const;
  TArray<UNetConnection*> GetClientConnections() const;
  // The connection that owns the actor: on the server the client whose controller is its
  // topmost owner; on a client the server connection when the local controller owns it.
  UNetConnection* GetOwningConnection(const AActor* Actor) const;

  // ---- Frame (called through the world's hooks) ------------------------------------------
  void TickDispatch(float DeltaSeconds);
  void TickFlush(float DeltaSeconds);

  // ---- Remote calls ----------------------------------------------------------------------
  // Sends a net function called on the actor (or on one of its components or sub-objects).
  void ProcessRemoteFunction(AActor* Actor, UFunction* Function, void* Parms, UObject* SubObject = nullptr);

  // ---- Actor controls --------------------------------------------------------------------
  // Sends the actor at the next net send even if its update interval has not passed.
  void ForceNetUpdate(AActor* Actor);
  // A dormant actor sends its changes once more, then sleeps again.
  void FlushNetDormancy(AActor* Actor);

  // ---- Identity --------------------------------------------------------------------------
  // 0 when the object has no network id on this machine.
  FNetworkGUID GetGUIDForObject(const UObject* Object) const;
  UObject* GetObjectFromGUID(FNetworkGUID GUID) const;

  // ---- Login (server) --------------------------------------------------------------------
  // This driver's handlers; without a login handler every client is admitted with no owner.
  void SetLoginHandler(FNetLoginHandler Handler);
  void SetPostLoginHandler(FNetConnectionHandler Handler);
  void SetLogoutHandler(FNetConnectionHandler Handler);

  const FNetDriverStats& GetStats() const { return Stats; }

  FNetDriverSettings& GetSettings() { return Settings; }
  // The clock timeouts and rate limits read, in seconds; the platform's monotonic clock unless
  // set (tests set it). Times already kept move to the new clock.
  void SetClock(std::function<double()> InClock);
  double GetClockSeconds() const;

  // Client: the server welcomed this client and gave it its controller.
  bool HasJoined() const;

 private:
  friend struct FNetDriverInternals;
  friend struct FNetServerReplication;
  friend struct FNetClientReplication;
  friend struct FNetHandshake;
  friend class FConnectionPackageMap;

  UNetConnection* CreateConnection(std::shared_ptr<INetLink> Link);
  void AttachToWorld();
  void DetachFromWorld();
  void NotifyLogout(UNetConnection* Connection);

  TWeakObjectPtr<UWorld> World;
  bool bIsServer = false;
  std::shared_ptr<INetListener> Listener;
  TArray<UNetConnection*> ClientConnections;
  UNetConnection* ServerConnection = nullptr;
  std::unique_ptr<FNetDriverInternals> Internals;
  FDelegateHandle DispatchHandle;
  FDelegateHandle FlushHandle;
  FNetDriverStats Stats;
  FNetDriverSettings Settings;
  std::function<double()> Clock;
  FNetLoginHandler LoginHandler;
  FNetConnectionHandler PostLoginHandler;
  FNetConnectionHandler LogoutHandler;
};

namespace QD::Net {
// What game code calls on an actor (the controller, a sync actor): done by the driver of the
// actor's world when that world is a server; nothing otherwise.
void ForceNetUpdate(AActor* Actor);
void FlushNetDormancy(AActor* Actor);
}  // namespace QD::Net
