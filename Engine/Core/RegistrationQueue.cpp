/*
 * Keeps one process-wide queue of callbacks behind a recursive lock. Queueing appends, running
 * pops from the front and cancelling removes by handle; bPending mirrors whether entries are left,
 * so callers can test it without taking the lock.
 */
#include "Core/RegistrationQueue.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <utility>

namespace {
struct FEntry {
  FStartupRegistrationHandle Handle;
  FName Module;
  std::function<void()> Register;
};

struct FQueue {
  // Recursive because an entry runs with the lock held and may queue, cancel or run others on the
  // same thread.
  std::recursive_mutex Lock;
  std::deque<FEntry> Pending;
  FStartupRegistrationHandle LastHandle = 0;
  std::atomic<bool> bPending{false};
  static FQueue& Get() {
    static FQueue Q;
    return Q;
  }
};

// An entry may queue or run others (a super class in another module registers inside it).
// Others see something pending until the run is over, so they wait for it at the lock.
void Run(FName ModuleName, bool bAll) {
  FQueue& Q = FQueue::Get();
  if (!Q.bPending.load(std::memory_order_acquire)) return;
  std::lock_guard Guard(Q.Lock);
  while (!Q.Pending.empty()) {
    // Scanned anew each round, since an entry may have changed the queue. With modules A, B, A, C
    // queued, a run for B runs the first two and leaves the rest.
    if (!bAll && std::none_of(Q.Pending.begin(), Q.Pending.end(),
                              [&](const FEntry& Entry) { return Entry.Module == ModuleName; })) {
      break;
    }
    // Moved out and popped before the call, so a nested run cannot start the same entry again.
    std::function<void()> Register = std::move(Q.Pending.front().Register);
    Q.Pending.pop_front();
    Register();
  }
  Q.bPending.store(!Q.Pending.empty(), std::memory_order_release);
}
}  // namespace

FStartupRegistrationHandle QueueStartupRegistration(FName ModuleName, std::function<void()> Register) {
  FQueue& Q = FQueue::Get();
  std::lock_guard Guard(Q.Lock);
  // The first handle is 1, which leaves 0 to mean no entry.
  const FStartupRegistrationHandle Handle = ++Q.LastHandle;
  Q.Pending.push_back(FEntry{Handle, ModuleName, std::move(Register)});
  Q.bPending.store(true, std::memory_order_release);
  return Handle;
}

void CancelStartupRegistration(FStartupRegistrationHandle Handle) {
  FQueue& Q = FQueue::Get();
  if (Handle == 0 || !Q.bPending.load(std::memory_order_acquire)) return;
  std::lock_guard Guard(Q.Lock);
  const auto It = std::find_if(Q.Pending.begin(), Q.Pending.end(), [&](const FEntry& E) { return E.Handle == Handle; });
  if (It != Q.Pending.end()) Q.Pending.erase(It);
  Q.bPending.store(!Q.Pending.empty(), std::memory_order_release);
}

void RunStartupRegistrations(FName ModuleName) { Run(ModuleName, false); }

void RunAllStartupRegistrations() { Run(FName(), true); }

bool HasStartupRegistrations() { return FQueue::Get().bPending.load(std::memory_order_acquire); }

std::recursive_mutex& StartupRegistrationLock() { return FQueue::Get().Lock; }
