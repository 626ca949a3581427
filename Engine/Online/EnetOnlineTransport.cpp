#include "Online/EnetOnlineTransport.h"

#include <utility>

#include "Net/NetTransport.h"
#include "World/URL.h"

namespace {
// One server driver takes the players of every listener it is given.
class FListenerSet final : public INetListener {
 public:
  void Add(std::shared_ptr<INetListener> Listener) { Listeners.push_back(std::move(Listener)); }
  void AcceptNewLinks(TArray<std::shared_ptr<INetLink>>& OutLinks) override {
    for (const auto& Listener : Listeners) Listener->AcceptNewLinks(OutLinks);
  }

 private:
  TArray<std::shared_ptr<INetListener>> Listeners;
};

bool IsLoopbackHost(const FString& Host) { return Host.Equals("loopback", ESearchCase::IgnoreCase); }
}  // namespace

FEnetOnlineTransport::FEnetOnlineTransport(const FEnetOnlineSettings& InSettings)
    : Settings(InSettings), Loopback(QD::Online::MakeLoopbackNetTransport()) {}

std::shared_ptr<INetListener> FEnetOnlineTransport::Listen(const FURL& URL, FString& OutAddress, FString& OutError) {
  auto Listeners = std::make_shared<FListenerSet>();
  std::shared_ptr<FEnetListener> Enet;
  if (Settings.bListenOnEnet) {
    const int32 Port = Settings.Port >= 0 ? Settings.Port : URL.Port;
    // Joining players hear the map, so that they make their world of it before they log in.
    FEnetSettings EnetSettings = Settings.Enet;
    EnetSettings.Greeting = URL.Map;
    Enet = FEnetListener::Listen(Settings.BindAddress, Port, Settings.MaxPeers, OutError, EnetSettings);
    if (!Enet) return nullptr;
    Listeners->Add(Enet);
    OutAddress = FString::Printf("%s:%d", *Enet->GetAddress(), Enet->GetPort());
  }
  EnetListener = Enet;
  LoopbackAddress.clear();
  if (Settings.bAlsoLoopback || !Enet) {
    FString Address;
    std::shared_ptr<INetListener> Local = Loopback->Listen(URL, Address, OutError);
    if (!Local) return nullptr;
    Listeners->Add(std::move(Local));
    LoopbackAddress = Address;
    if (!Enet) OutAddress = Address;
  }
  return Listeners;
}

std::shared_ptr<INetLink> FEnetOnlineTransport::Connect(const FURL& URL, FString& OutError) {
  if (IsLoopbackHost(URL.Host)) return Loopback->Connect(URL, OutError);
  return QD::Net::ConnectEnet(URL.Host, URL.Port, OutError, Settings.Enet);
}

void FEnetOnlineTransport::StopListening(const FString& Address) {
  // The ENet host closes with the driver that holds it; the loopback port of the world that
  // listened last goes with it.
  Loopback->StopListening(Address);
  if (!LoopbackAddress.IsEmpty()) Loopback->StopListening(std::exchange(LoopbackAddress, FString()));
}
