#pragma once
// Start-up registrations. Static initialisers only queue what they declare (reflected types,
// console objects, native tags), in the order they run: a library's initialisers after those
// of the libraries it links, so an entry comes after everything it may depend on. An entry
// names its module when it knows it. A module's load runs its entries together with every
// entry queued before them; running everything (type finalisation, registry queries) empties
// the queue. An owner may run its entry ahead, on first use, and cancels it if it goes first.

#include <functional>
#include <mutex>

#include "Core/CoreTypes.h"
#include "Core/Name.h"

using FStartupRegistrationHandle = uint64;

// Never 0.
FStartupRegistrationHandle QueueStartupRegistration(FName ModuleName, std::function<void()> Register);
// Drops an entry that has not run; does nothing for one that ran.
void CancelStartupRegistration(FStartupRegistrationHandle Handle);
// Runs the module's entries and every entry before them, in queue order.
void RunStartupRegistrations(FName ModuleName);
void RunAllStartupRegistrations();
// Lock-free; true while anything is queued.
bool HasStartupRegistrations();
// Held while entries run; also the lock of reflected type registration.
std::recursive_mutex& StartupRegistrationLock();
