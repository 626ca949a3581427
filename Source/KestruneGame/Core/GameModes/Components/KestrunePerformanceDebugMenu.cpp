#include "KestruneGame/Core/GameModes/Components/KestrunePerformanceDebugMenu.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "Core/Threading.h"
#include "Framework/DebugDrawRecorder.h"
#include "KestruneGame/Core/DebugMenu/KestruneDebugMenuFunctionLibrary.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UKestrunePerformanceDebugMenu, KestruneGame) { R.Interface<UKestruneDebugMenu>(); }

namespace {
// What one thread did, applied to the shared maps when a reader merges.
struct FTimerEvent {
  double Time = 0.0;       // clock seconds of the start, or of the stop
  double SampleMs = 0.0;   // stops only
  FName Category;
  FName Timer;
  uint32 Epoch = 0;
  bool bStop = false;
};

// A thread queues here; the merge takes its events under the buffer's own lock, which the
// owning thread otherwise holds alone.
struct FThreadBuffer {
  std::mutex Lock;
  TArray<FTimerEvent> Events;
  bool bThreadGone = false;
};

// A thread flushes its own queue (merging every queue) once it holds this many events, so the
// queues stay bounded when nothing reads the store.
constexpr std::size_t MaxQueuedEvents = 4096;

struct FTimerKey {
  FName Category;
  FName Timer;
  bool operator==(const FTimerKey&) const = default;
};
struct FTimerKeyHash {
  std::size_t operator()(const FTimerKey& Key) const {
    return HashCombine(GetTypeHash(Key.Category), GetTypeHash(Key.Timer));
  }
};
struct FLocalStart {
  double StartTime = 0.0;
  uint32 Epoch = 0;
};
}  // namespace

struct FKestrunePerformanceStore::FImpl {
  // Guards Categories and TimerCategories, and serialises merges.
  FCriticalSection TimersLock;
  TMap<FName, FKestrunePerformanceCategory> Categories;
  TMap<FName, FName> TimerCategories;

  // Bumped by every clear; queued events and thread-local starts of an older epoch are void.
  std::atomic<uint32> Epoch{1};

  std::mutex RegistryLock;
  TArray<std::shared_ptr<FThreadBuffer>> Buffers;

  struct FLocal {
    std::shared_ptr<FThreadBuffer> Buffer;
    std::unordered_map<FTimerKey, FLocalStart, FTimerKeyHash> Starts;
    uint32 StartsEpoch = 0;
    ~FLocal() {
      if (!Buffer) return;
      std::lock_guard Guard(Buffer->Lock);
      Buffer->bThreadGone = true;
    }
  };

  FLocal& Local() {
    thread_local FLocal State;
    if (!State.Buffer) {
      State.Buffer = std::make_shared<FThreadBuffer>();
      std::lock_guard Guard(RegistryLock);
      Buffers.push_back(State.Buffer);
    }
    return State;
  }

  // Where one timer's state lives in the shared maps, found once per merge.
  struct FSlots {
    FKestrunePerformanceTimer* Timer = nullptr;
    bool* Running = nullptr;
    bool* HasNewResult = nullptr;
  };

  // Caller holds TimersLock. Applies every queued event of the current epoch in clock order.
  void MergeLocked() {
    TArray<FTimerEvent> Pending;
    int32 NonEmpty = 0;
    {
      std::lock_guard Guard(RegistryLock);
      for (auto It = Buffers.begin(); It != Buffers.end();) {
        FThreadBuffer& Buffer = **It;
        std::lock_guard BufferGuard(Buffer.Lock);
        if (!Buffer.Events.empty()) {
          ++NonEmpty;
          if (Pending.empty()) {
            // The usual case of one busy thread: take its queue whole and give it a fresh one
            // of the same size.
            Pending.swap(Buffer.Events);
            Buffer.Events.reserve(Pending.capacity());
          } else {
            Pending.insert(Pending.end(), Buffer.Events.begin(), Buffer.Events.end());
            Buffer.Events.clear();
          }
        }
        if (Buffer.bThreadGone) {
          It = Buffers.erase(It);
        } else {
          ++It;
        }
      }
    }
    if (Pending.empty()) return;
    // Each queue is already in its thread's order; a stable sort keeps it for equal times.
    if (NonEmpty > 1) {
      std::stable_sort(Pending.begin(), Pending.end(),
                       [](const FTimerEvent& A, const FTimerEvent& B) { return A.Time < B.Time; });
    }
    const uint32 Current = Epoch.load(std::memory_order_acquire);
    std::unordered_map<FTimerKey, FSlots, FTimerKeyHash> Slots;
    for (const FTimerEvent& Event : Pending) {
      if (Event.Epoch != Current) continue;
      const FTimerKey Key{Event.Category, Event.Timer};
      auto Found = Slots.find(Key);
      if (Event.bStop) {
        if (Found == Slots.end()) {
          // A stop before any start of this merge: the slow path checks the maps.
          ApplyStop(Event.Category, Event.Timer, Event.SampleMs);
          continue;
        }
        FSlots& Slot = Found->second;
        *Slot.Running = false;
        std::deque<double>& Samples = Slot.Timer->Samples;
        Samples.push_back(Event.SampleMs);
        while (Samples.size() > static_cast<std::size_t>(FKestrunePerformanceTimer::NumSamples)) Samples.pop_front();
        *Slot.HasNewResult = true;
      } else {
        if (Found == Slots.end()) Found = Slots.emplace(Key, StartSlots(Event.Category, Event.Timer)).first;
        FSlots& Slot = Found->second;
        *Slot.Running = true;
        // A result not read before the next start is lost.
        *Slot.HasNewResult = false;
        Slot.Timer->StartTime = Event.Time;
      }
    }
  }

  // The slots of a timer that is being started, made when new. The maps keep their values in a
  // deque and nothing is erased between clears, so the pointers stay good for the merge.
  FSlots StartSlots(FName Category, FName Timer) {
    FKestrunePerformanceCategory& Entry = Categories[Category];
    if (!Entry.Enabled.contains(Timer)) Entry.Enabled[Timer] = false;
    if (!TimerCategories.contains(Timer)) TimerCategories[Timer] = Category;
    return FSlots{&Entry.Timers[Timer], &Entry.Running[Timer], &Entry.HasNewResult[Timer]};
  }

  // Returns false when the timer was never started in the category.
  bool ApplyStop(FName Category, FName Timer, double SampleMs) {
    auto CategoryIt = Categories.find(Category);
    if (CategoryIt == Categories.end()) return false;
    FKestrunePerformanceCategory& Entry = CategoryIt.value();
    if (!Entry.Enabled.contains(Timer)) return false;
    Entry.Running[Timer] = false;
    auto TimerIt = Entry.Timers.find(Timer);
    if (TimerIt == Entry.Timers.end()) return false;
    std::deque<double>& Samples = TimerIt.value().Samples;
    Samples.push_back(SampleMs);
    while (Samples.size() > static_cast<std::size_t>(FKestrunePerformanceTimer::NumSamples)) Samples.pop_front();
    Entry.HasNewResult[Timer] = true;
    return true;
  }

  // Caller holds TimersLock with the queues merged.
  TOptional<FString> TextLocked(FName Category, FName Timer, bool bAverage) {
    auto CategoryIt = Categories.find(Category);
    if (CategoryIt == Categories.end()) return {};
    FKestrunePerformanceCategory& Entry = CategoryIt.value();
    auto TimerIt = Entry.Timers.find(Timer);
    if (TimerIt == Entry.Timers.end()) return {};
    const std::deque<double>& Samples = TimerIt->second.Samples;
    double Value = Samples.empty() ? 0.0 : Samples.back();
    if (bAverage) {
      // The initial zeros are no measurements.
      double Sum = 0.0;
      int32 Count = 0;
      for (const double Sample : Samples) {
        if (std::abs(Sample) > 1e-8) {
          Sum += Sample;
          ++Count;
        }
      }
      Value = Sum / (Count >= 2 ? Count : 1);
    }
    const bool bRunning = Entry.Running.contains(Timer) && Entry.Running.at(Timer);
    const bool bNew = Entry.HasNewResult.contains(Timer) && Entry.HasNewResult.at(Timer);
    if (Value == 0.0 || bRunning || !bNew) return {};
    Entry.HasNewResult[Timer] = false;
    return KestruneSanitizeFloat(Value, 2);
  }
};

FKestrunePerformanceStore& FKestrunePerformanceStore::Get() {
  // Lives for the whole process: threads may still stop timers while statics are destroyed.
  static FKestrunePerformanceStore* Store = new FKestrunePerformanceStore();
  return *Store;
}

FKestrunePerformanceStore::FKestrunePerformanceStore() : Impl(*new FImpl()) {}

FName FKestrunePerformanceStore::NoCategory() {
  static const FName Name("No Category");
  return Name;
}

namespace {
FName Resolve(FName Category) { return Category.IsNone() ? FKestrunePerformanceStore::NoCategory() : Category; }
}  // namespace

void FKestrunePerformanceStore::TryStartTimer(FName TimerName, FName InCategory) {
  const FName Category = Resolve(InCategory);
  FImpl::FLocal& Local = Impl.Local();
  const uint32 Epoch = Impl.Epoch.load(std::memory_order_acquire);
  if (Local.StartsEpoch != Epoch) {
    Local.Starts.clear();
    Local.StartsEpoch = Epoch;
  }
  // The clock is read last, as close to the measured work as possible.
  const double Now = FPlatformTime::Seconds();
  Local.Starts[FTimerKey{Category, TimerName}] = FLocalStart{Now, Epoch};
  bool bFlush = false;
  {
    std::lock_guard Guard(Local.Buffer->Lock);
    Local.Buffer->Events.push_back(FTimerEvent{Now, 0.0, Category, TimerName, Epoch, false});
    bFlush = Local.Buffer->Events.size() >= MaxQueuedEvents;
  }
  if (bFlush) {
    FScopeLock Lock(&Impl.TimersLock);
    Impl.MergeLocked();
  }
}

double FKestrunePerformanceStore::TryStopTimer(FName TimerName, FName InCategory) {
  const FName Category = Resolve(InCategory);
  const double Now = FPlatformTime::Seconds();
  FImpl::FLocal& Local = Impl.Local();
  const uint32 Epoch = Impl.Epoch.load(std::memory_order_acquire);
  const auto It = Local.StartsEpoch == Epoch ? Local.Starts.find(FTimerKey{Category, TimerName}) : Local.Starts.end();
  if (It != Local.Starts.end() && It->second.Epoch == Epoch) {
    const double SampleMs = (Now - It->second.StartTime) * 1000.0;
    bool bFlush = false;
    {
      std::lock_guard Guard(Local.Buffer->Lock);
      Local.Buffer->Events.push_back(FTimerEvent{Now, SampleMs, Category, TimerName, Epoch, true});
      bFlush = Local.Buffer->Events.size() >= MaxQueuedEvents;
    }
    if (bFlush) {
      FScopeLock Lock(&Impl.TimersLock);
      Impl.MergeLocked();
    }
    return SampleMs;
  }
  // Started on another thread, or never: measure from the shared state.
  FScopeLock Lock(&Impl.TimersLock);
  Impl.MergeLocked();
  auto CategoryIt = Impl.Categories.find(Category);
  if (CategoryIt == Impl.Categories.end()) return 0.0;
  auto TimerIt = CategoryIt->second.Timers.find(TimerName);
  const double SampleMs =
      TimerIt == CategoryIt->second.Timers.end() ? 0.0 : (FPlatformTime::Seconds() - TimerIt->second.StartTime) * 1000.0;
  return Impl.ApplyStop(Category, TimerName, SampleMs) ? SampleMs : 0.0;
}

TOptional<FString> FKestrunePerformanceStore::GetTimerPerformanceText(FName InCategory, FName TimerName, bool bAverage) {
  FScopeLock Lock(&Impl.TimersLock);
  Impl.MergeLocked();
  return Impl.TextLocked(Resolve(InCategory), TimerName, bAverage);
}

void FKestrunePerformanceStore::PrintTimers(bool bPrintOnScreen, bool bPrintToLog, bool bShowAverage) {
  FScopeLock Lock(&Impl.TimersLock);
  Impl.MergeLocked();
  for (auto& [Category, Entry] : Impl.Categories) {
    TArray<FName> Names;
    for (const auto& [Timer, bEnabled] : Entry.Enabled) Names.push_back(Timer);
    // Every timer of the category takes a number, selected or not; each category starts at 5001.
    uint64 Key = 5000;
    for (const FName& Timer : Names) {
      ++Key;
      if (!Entry.Enabled.at(Timer)) continue;
      const TOptional<FString> Text = Impl.TextLocked(Category, Timer, bShowAverage);
      if (!Text) continue;
      const FString Line = Timer.ToString() + " " + *Text + " ms";
      if (bPrintToLog) UE_LOG(LogPerformance, Log, "%s", *Line);
      if (bPrintOnScreen) AddOnScreenDebugMessage(Key, 10.f, FColor::Yellow, Line);
    }
  }
}

void FKestrunePerformanceStore::ClearAllTimers() {
  FScopeLock Lock(&Impl.TimersLock);
  Impl.Epoch.fetch_add(1, std::memory_order_acq_rel);
  // The queued events are of the old epoch now; dropping them here keeps them from piling up.
  Impl.MergeLocked();
  Impl.Categories.clear();
  Impl.TimerCategories.clear();
}

FDebugData FKestrunePerformanceStore::GetDebugData() {
  FDebugData Data;
  Data.Headline = FText::FromString("Performance");
  FScopeLock Lock(&Impl.TimersLock);
  Impl.MergeLocked();
  for (auto& [Category, Entry] : Impl.Categories) {
    TArray<std::pair<FName, bool>> Timers(Entry.Enabled.begin(), Entry.Enabled.end());
    for (const auto& [Timer, bEnabled] : Timers) {
      TArray<FPerformanceButtonData>& Group = Data.PerformanceButtons[Category];
      FPerformanceButtonData Record;
      Record.Button.ButtonName = FText::FromString(Timer.ToString());
      Record.Button.Id = static_cast<int32>(Group.size());
      Record.Button.bIsPerformance = true;
      Record.Button.bValue = bEnabled;
      if (TOptional<FString> Text = Impl.TextLocked(Category, Timer, false)) {
        Record.PerformanceText = FText::FromString(*Text);
      }
      Group.push_back(std::move(Record));
    }
  }
  return Data;
}

void FKestrunePerformanceStore::SetTimerEnabled(FName TimerName, bool bEnabled) {
  FScopeLock Lock(&Impl.TimersLock);
  Impl.MergeLocked();
  auto CategoryName = Impl.TimerCategories.find(TimerName);
  if (CategoryName == Impl.TimerCategories.end()) return;
  auto CategoryIt = Impl.Categories.find(CategoryName->second);
  if (CategoryIt == Impl.Categories.end()) return;
  auto EnabledIt = CategoryIt.value().Enabled.find(TimerName);
  if (EnabledIt != CategoryIt.value().Enabled.end()) EnabledIt.value() = bEnabled;
}

TOptional<FKestrunePerformanceCategory> FKestrunePerformanceStore::GetCategory(FName InCategory) {
  FScopeLock Lock(&Impl.TimersLock);
  Impl.MergeLocked();
  auto It = Impl.Categories.find(Resolve(InCategory));
  if (It == Impl.Categories.end()) return {};
  return It->second;
}

void UKestrunePerformanceDebugMenu::TryStartTimer(const FName TimerName, const FName InCategory) {
  FKestrunePerformanceStore::Get().TryStartTimer(TimerName, InCategory);
}

double UKestrunePerformanceDebugMenu::TryStopTimer(const FName TimerName, const FName InCategory) {
  return FKestrunePerformanceStore::Get().TryStopTimer(TimerName, InCategory);
}

FDebugData UKestrunePerformanceDebugMenu::GetDebugData() { return FKestrunePerformanceStore::Get().GetDebugData(); }

void UKestrunePerformanceDebugMenu::OnDebugButtonClicked(const FDebugButtonData& Button) {
  FKestrunePerformanceStore::Get().SetTimerEnabled(FName(Button.ButtonName.ToString()), Button.bValue);
}

void UKestrunePerformanceDebugMenu::BeginPlay() {
  Super::BeginPlay();
  FKestrunePerformanceStore::Get().ClearAllTimers();
}

void UKestrunePerformanceDebugMenu::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  FKestrunePerformanceStore::Get().ClearAllTimers();
  Super::EndPlay(EndPlayReason);
}
