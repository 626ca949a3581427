/*
 * Registers the result codes with reflection and converts between a result's flags and its single
 * code, in one constructor for each direction.
 */
#include "AI/PathFollowingTypes.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_ENUM(EPathFollowingResult, QDAI) {
  E.Value("Success", 0);
  E.Value("Blocked", 1);
  E.Value("OffPath", 2);
  E.Value("Aborted", 3);
  E.Value("Skipped_DEPRECATED", 4);
  E.Value("Invalid", 5);
}

FPathFollowingResult::FPathFollowingResult(uint16 InFlags) : Flags(InFlags) {
  using namespace FPathFollowingResultFlags;
  // Success, Blocked and OffPath need an exact match, while an abort may carry extra flags:
  // UserAbort with NewRequest gives Aborted, but UserAbort with Blocked gives Invalid.
  if (Flags == Success) {
    Code = EPathFollowingResult::Success;
  } else if (Flags == Blocked) {
    Code = EPathFollowingResult::Blocked;
  } else if (Flags == OffPath) {
    Code = EPathFollowingResult::OffPath;
  } else if ((Flags & UserAbort) != 0 && (Flags & (Success | Blocked | OffPath)) == 0) {
    Code = EPathFollowingResult::Aborted;
  } else {
    Code = EPathFollowingResult::Invalid;
  }
}

FPathFollowingResult::FPathFollowingResult(EPathFollowingResult InCode) : Code(InCode) {
  using namespace FPathFollowingResultFlags;
  switch (InCode) {
    case EPathFollowingResult::Success: Flags = Success; break;
    case EPathFollowingResult::Blocked: Flags = Blocked; break;
    case EPathFollowingResult::OffPath: Flags = OffPath; break;
    case EPathFollowingResult::Aborted: Flags = UserAbort; break;
    // Codes without a flag of their own keep the code and carry no flags.
    default: Flags = 0; break;
  }
}

