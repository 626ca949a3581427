#pragma once
// The online transport between processes: hosted worlds listen on an ENet host, joining worlds
// connect to "host:port" over ENet. A host may also take players of this process through the
// loopback transport (client worlds joined to "loopback:<port>"), so that one world serves both.
// Every peer that connects over ENet is greeted with the hosted map ("/Game/Maps/<name>").

#include <memory>

#include "Core/CoreMinimal.h"
#include "Net/EnetTransport.h"
#include "Online/OnlineNetTransport.h"

class FEnetListener;

struct FEnetOnlineSettings {
  // The address a hosted world binds, and its port (0: one the system picks; -1: the port of
  // the travel URL).
  FString BindAddress = "127.0.0.1";
  int32 Port = -1;
  // Peers the ENet host makes room for.
  int32 MaxPeers = 8;
  // A hosted world listens on the ENet host only when set; without it, only loopback.
  bool bListenOnEnet = true;
  // A hosted world also takes players of this process over the loopback transport.
  bool bAlsoLoopback = false;
  FEnetSettings Enet;
};

class FEnetOnlineTransport final : public IOnlineNetTransport {
 public:
  explicit FEnetOnlineTransport(const FEnetOnlineSettings& InSettings);

  // OutAddress is the ENet host's "address:port" (the loopback one when it listens only there).
  std::shared_ptr<INetListener> Listen(const FURL& URL, FString& OutAddress, FString& OutError) override;
  // A link to "loopback:<port>" stays in this process; any other host is reached over ENet.
  std::shared_ptr<INetLink> Connect(const FURL& URL, FString& OutError) override;
  void StopListening(const FString& Address) override;

  // The ENet host of the world that listened last (none when it listens only on loopback), and
  // that world's loopback address (empty without one).
  std::shared_ptr<FEnetListener> GetEnetListener() const { return EnetListener.lock(); }
  const FString& GetLoopbackAddress() const { return LoopbackAddress; }

 private:
  FEnetOnlineSettings Settings;
  std::shared_ptr<IOnlineNetTransport> Loopback;
  std::weak_ptr<FEnetListener> EnetListener;
  FString LoopbackAddress;
};
