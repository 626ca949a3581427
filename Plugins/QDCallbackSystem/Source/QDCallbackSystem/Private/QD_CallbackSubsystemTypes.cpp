#include "QD_CallbackSubsystemTypes.h"

#include "Framework/PlayerState.h"
#include "Object/Reflection.h"

DEFINE_LOG_CATEGORY(LogQDCallbackSubsystem)

UE_DEFINE_GAMEPLAY_TAG_COMMENT(TAG_QD_Callback_DebugCallback, "QD.Callback.DebugCallback", "")

QD_IMPLEMENT_STRUCT(FQD_CallbackSubsystemPayloadType, QDCallbackSystem) {
  QD_PROPERTY(R, PlayerContext);
}

QD_IMPLEMENT_STRUCT(FQD_CallbackSubsystemDebugPayloadType, QDCallbackSystem) {
  QD_PROPERTY(R, Message);
}

bool FQD_CallbackSubsystemPayloadType::IsValid(FString& OutReason) const {
  // The weak pointer already counts a player state marked as garbage as gone.
  if (PlayerContext.IsValid()) return true;
  OutReason = "Player context cannot be invalid!";
  return false;
}

// ---- History ------------------------------------------------------------------------------

void FQD_CallbackHistory::Reserve(int32 InCapacity) {
  if (InCapacity <= Capacity()) return;
  // Re-lay the live entries oldest first so that Head can restart at the first slot.
  TArray<FQD_CallbackHistoryEntry> NewSlots(static_cast<std::size_t>(InCapacity));
  for (int32 I = 0; I < Count; ++I) {
    NewSlots[static_cast<std::size_t>(I)] = std::move(Slots[static_cast<std::size_t>((Head + I) % Capacity())]);
  }
  Slots = std::move(NewSlots);
  Head = 0;
}

const FQD_CallbackHistoryEntry& FQD_CallbackHistory::operator[](int32 Index) const {
  QD_CHECK(Index >= 0 && Index < Count);
  return Slots[static_cast<std::size_t>((Head + Index) % Capacity())];
}

void FQD_CallbackHistory::Add(FQD_CallbackHistoryEntry&& Entry) {
  if (Capacity() == 0) return;
  if (Count < Capacity()) {
    Slots[static_cast<std::size_t>((Head + Count) % Capacity())] = std::move(Entry);
    ++Count;
    return;
  }
  // Full: the oldest slot takes the new entry and the next one becomes the oldest.
  Slots[static_cast<std::size_t>(Head)] = std::move(Entry);
  Head = (Head + 1) % Capacity();
}

bool FQD_CallbackHistory::OwnsAddress(const void* Address) const {
  if (Slots.empty()) return false;
  const auto* Begin = reinterpret_cast<const uint8*>(Slots.data());
  const auto* End = reinterpret_cast<const uint8*>(Slots.data() + Slots.size());
  const auto* Probe = static_cast<const uint8*>(Address);
  return Probe >= Begin && Probe < End;
}
