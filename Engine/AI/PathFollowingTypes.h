#pragma once
// The result of a path-following move: flags, and the code the flags give.

#include "Core/CoreMinimal.h"
#include "Object/Class.h"

enum class EPathFollowingResult : uint8 { Success = 0, Blocked = 1, OffPath = 2, Aborted = 3, Skipped_DEPRECATED = 4, Invalid = 5 };
QD_DECLARE_ENUM(EPathFollowingResult)

namespace FPathFollowingResultFlags {
constexpr uint16 Success = 1 << 0;
constexpr uint16 Blocked = 1 << 1;
constexpr uint16 OffPath = 1 << 2;
constexpr uint16 UserAbort = 1 << 3;
constexpr uint16 OwnerFinished = 1 << 4;
// The move was aborted because another request of the same component replaced it.
constexpr uint16 NewRequest = 1 << 5;
constexpr uint16 ForcedScript = 1 << 6;
}  // namespace FPathFollowingResultFlags

// Flags, and the code the flags give.
struct FPathFollowingResult {
  FPathFollowingResult() = default;
  explicit FPathFollowingResult(uint16 InFlags);
  explicit FPathFollowingResult(EPathFollowingResult InCode);
  uint16 Flags = 0;
  EPathFollowingResult Code = EPathFollowingResult::Invalid;
  bool IsSuccess() const { return Code == EPathFollowingResult::Success; }
};
