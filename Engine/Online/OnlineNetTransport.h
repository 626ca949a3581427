#pragma once
// Where hosted worlds listen and joining worlds connect. The online services open a listener
// for a world that travels with "?listen" and a link for a world that travels to a host; the
// transport decides what an address is. The default is the loopback transport (worlds of this
// process, addresses "loopback:<port>"); a socket transport plugs in through SetNetTransport.

#include <memory>

#include "Core/CoreMinimal.h"

class INetLink;
class INetListener;
class UWorld;
struct FURL;

class IOnlineNetTransport {
 public:
  virtual ~IOnlineNetTransport() = default;
  // A listener for a world hosted with the URL; OutAddress is what joining players connect to
  // ("host:port").
  virtual std::shared_ptr<INetListener> Listen(const FURL& URL, FString& OutAddress, FString& OutError) = 0;
  // A link to the host the URL names.
  virtual std::shared_ptr<INetLink> Connect(const FURL& URL, FString& OutError) = 0;
  // The world that listened at the address is going; the address may be given out again.
  virtual void StopListening(const FString& Address) {}
};

namespace QD::Online {
// The transport in use (the loopback one unless another was set); none restores it.
std::shared_ptr<IOnlineNetTransport> GetNetTransport();
void SetNetTransport(std::shared_ptr<IOnlineNetTransport> Transport);
std::shared_ptr<IOnlineNetTransport> MakeLoopbackNetTransport();

// Gives the world a server net driver listening through the transport. False (with the
// reason) when the world is a client, already has a driver, or the transport refuses.
bool ListenWorld(UWorld* World, const FURL& URL, FString& OutError);
// Gives the client world a net driver joined to the URL's host with the URL's options.
// Drivers made by ListenWorld and ConnectWorld shut down (telling their peers) when their world
// is cleaned up, and a listening world's address is given back to the transport.
bool ConnectWorld(UWorld* World, const FURL& URL, FString& OutError);
// The address joining players use for a listening world; empty when it does not listen.
FString GetListenAddress(const UWorld* World);
}  // namespace QD::Online
