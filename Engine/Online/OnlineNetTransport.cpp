/*
 * Gives worlds their net drivers over a replaceable transport, with an in-process loopback as the
 * fallback. ListenWorld and ConnectWorld check the world, get a listener or link from the current
 * transport, hand it to a new driver and record the driver in shared state. The world cleanup hook
 * later uses those records to shut the driver down and release the listening address.
 */
#include "Online/OnlineNetTransport.h"

#include <map>
#include <mutex>

#include "Net/LoopbackTransport.h"
#include "Net/NetDriver.h"
#include "Object/UObjectGlobals.h"
#include "Object/WeakObjectPtr.h"
#include "Online/OnlineLogs.h"
#include "World/World.h"

namespace {
// Loopback hosts of this process by port; a host that went away leaves an expired entry.
class FLoopbackOnlineTransport final : public IOnlineNetTransport {
 public:
  std::shared_ptr<INetListener> Listen(const FURL& URL, FString& OutAddress, FString& OutError) override {
    std::lock_guard Guard(Lock);
    // Expired hosts go first so that their ports count as free in the search below. If 9000 is
    // asked for and still taken, the host gets 9001, so callers must use OutAddress and not the
    // port they asked for.
    std::erase_if(Hosts, [](const auto& Entry) { return Entry.second.expired(); });
    int32 Port = URL.Port > 0 ? URL.Port : FURL::DefaultPort;
    while (Hosts.contains(Port)) ++Port;
    std::shared_ptr<FLoopbackNetwork> Network = FLoopbackNetwork::Create();
    Hosts.insert_or_assign(Port, Network);
    OutAddress = FString::Printf("loopback:%d", Port);
    return Network;
  }

  void StopListening(const FString& Address) override {
    FURL URL;
    // Addresses of other transports are ignored: FEnetOnlineTransport passes its ENet address
    // through here too.
    if (!FURL::Parse(Address, URL) || !URL.Host.Equals("loopback", ESearchCase::IgnoreCase)) return;
    std::lock_guard Guard(Lock);
    Hosts.erase(URL.Port);
  }

  std::shared_ptr<INetLink> Connect(const FURL& URL, FString& OutError) override {
    std::lock_guard Guard(Lock);
    if (!URL.Host.Equals("loopback", ESearchCase::IgnoreCase)) {
      OutError = FString::Printf("'%s' is not a host of this process", *URL.Host);
      return nullptr;
    }
    auto It = Hosts.find(URL.Port);
    // The table holds weak pointers and does not keep a host alive. Locking gives null for a host
    // that is gone, which then fails like an unknown port, and otherwise holds the network through
    // the Connect call.
    std::shared_ptr<FLoopbackNetwork> Network = It == Hosts.end() ? nullptr : It->second.lock();
    if (!Network) {
      OutError = FString::Printf("nothing listens at loopback:%d", URL.Port);
      return nullptr;
    }
    return Network->Connect();
  }

 private:
  std::mutex Lock;
  std::map<int32, std::weak_ptr<FLoopbackNetwork>> Hosts;
};

struct FTransportState {
  std::mutex Lock;
  std::shared_ptr<IOnlineNetTransport> Transport;
  std::shared_ptr<IOnlineNetTransport> Loopback = std::make_shared<FLoopbackOnlineTransport>();
  // Weak entries, so being listed here does not keep a world or driver alive.
  TArray<std::pair<TWeakObjectPtr<UWorld>, FString>> ListenAddresses;
  TArray<TWeakObjectPtr<UNetDriver>> Drivers;
};
FTransportState& State() {
  static FTransportState Instance;
  return Instance;
}

// A world going away takes its online driver down with it: peers hear it at once instead of
// waiting for their timeout, and the address is free for the next world.
struct FOnlineCleanupHook {
  FOnlineCleanupHook() {
    FWorldDelegates::OnWorldCleanup.AddLambda([](UWorld* World, bool, bool) {
      FTransportState& S = State();
      UNetDriver* Driver = UNetDriver::FindForWorld(World);
      // Only drivers recorded by ListenWorld or ConnectWorld are shut down; a driver the world got
      // elsewhere is left alone.
      if (Driver && Contains(S.Drivers, TWeakObjectPtr<UNetDriver>(Driver))) Driver->Shutdown();
      std::erase_if(S.Drivers, [Driver](const TWeakObjectPtr<UNetDriver>& Weak) { return !Weak.IsValid() || Weak.Get() == Driver; });
      FString Address;
      std::erase_if(S.ListenAddresses, [World, &Address](const auto& Entry) {
        // Copied out because the entry is erased in this same pass, and the transport still needs
        // the address afterwards.
        if (Entry.first.Get() == World) Address = Entry.second;
        return !Entry.first.IsValid() || Entry.first.Get() == World;
      });
      if (!Address.IsEmpty()) QD::Online::GetNetTransport()->StopListening(Address);
    });
  }
};
FOnlineCleanupHook GOnlineCleanupHook;
}  // namespace

namespace QD::Online {
std::shared_ptr<IOnlineNetTransport> GetNetTransport() {
  std::lock_guard Guard(State().Lock);
  // Setting a null transport brings the loopback back. Callers get their own shared pointer, so
  // one in use survives being replaced.
  return State().Transport ? State().Transport : State().Loopback;
}

void SetNetTransport(std::shared_ptr<IOnlineNetTransport> Transport) {
  std::lock_guard Guard(State().Lock);
  State().Transport = std::move(Transport);
}

// Each instance has its own port table: port 9000 here and port 9000 on the default loopback are
// different hosts.
std::shared_ptr<IOnlineNetTransport> MakeLoopbackNetTransport() { return std::make_shared<FLoopbackOnlineTransport>(); }

bool ListenWorld(UWorld* World, const FURL& URL, FString& OutError) {
  if (!World || World->GetNetMode() == NM_Client) {
    OutError = "only a server world listens";
    return false;
  }
  if (UNetDriver::FindForWorld(World)) {
    OutError = "the world has a net driver already";
    return false;
  }
  FString Address;
  std::shared_ptr<INetListener> Listener = GetNetTransport()->Listen(URL, Address, OutError);
  if (!Listener) return false;
  UNetDriver* Driver = NewObject<UNetDriver>(World);
  if (!Driver->InitListen(World, std::move(Listener), OutError)) {
    // Nothing has been recorded yet, so a failed start leaves no address or driver entry behind.
    Driver->MarkAsGarbage();
    return false;
  }
  auto& Addresses = State().ListenAddresses;
  std::erase_if(Addresses, [](const auto& Entry) { return !Entry.first.IsValid(); });
  // Recorded only once the driver listens; GetListenAddress and the cleanup hook rely on this
  // entry.
  Addresses.emplace_back(World, Address);
  State().Drivers.emplace_back(Driver);
  UE_LOG(LogOnline, Log, "%s listens at %s", *World->GetMapName(), *Address);
  return true;
}

// Mirrors ListenWorld for client worlds, with the URL's options passed on to the driver. Only the
// driver is recorded, so cleanup shuts it down but has no address to release.
bool ConnectWorld(UWorld* World, const FURL& URL, FString& OutError) {
  if (!World || World->GetNetMode() != NM_Client || URL.IsLocalInternal()) {
    OutError = "only a client world connects, and only to a host";
    return false;
  }
  if (UNetDriver::FindForWorld(World)) {
    OutError = "the world has a net driver already";
    return false;
  }
  std::shared_ptr<INetLink> Link = GetNetTransport()->Connect(URL, OutError);
  if (!Link) return false;
  UNetDriver* Driver = NewObject<UNetDriver>(World);
  if (!Driver->InitConnect(World, std::move(Link), URL.GetOptionsString(), OutError)) {
    Driver->MarkAsGarbage();
    return false;
  }
  State().Drivers.emplace_back(Driver);
  UE_LOG(LogOnline, Log, "%s connects to %s:%d", *World->GetMapName(), *URL.Host, URL.Port);
  return true;
}

FString GetListenAddress(const UWorld* World) {
  // The driver is checked first, so a world that has lost its driver reports no address even while
  // its entry remains.
  if (!World || !UNetDriver::FindForWorld(World)) return FString();
  for (const auto& [Weak, Address] : State().ListenAddresses) {
    if (Weak.Get() == World) return Address;
  }
  return FString();
}
}  // namespace QD::Online
