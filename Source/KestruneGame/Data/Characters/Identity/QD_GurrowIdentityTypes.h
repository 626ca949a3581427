#pragma once
// The keys and small records of creature and player identities: who an identity is (its kind
// and name), how it is placed in the world and where it was last seen.

#include <optional>

#include "Core/CoreMinimal.h"
#include "Core/Math/Transform.h"
#include "Object/Class.h"

enum class EQD_GurrowIdentityType : uint8 {
  RandomizedGurrow = 0,
  AuthoredGurrow = 1,
  Druvel = 2,
  Player = 3,
  Invalid = 4,
};
QD_DECLARE_ENUM(EQD_GurrowIdentityType)

enum class EQD_GurrowIdentityLibraryPhase : uint8 { Uninitialized = 0, Loading = 1, Ready = 2 };
QD_DECLARE_ENUM(EQD_GurrowIdentityLibraryPhase)

enum class EQD_GurrowWorldPlacement : uint8 { CampsiteSystem = 0, NoAvatar = 1, Player = 2 };
QD_DECLARE_ENUM(EQD_GurrowWorldPlacement)

enum class EQD_GurrowInitialWorldPlacement : uint8 { CampsiteSystem = 0, NoAvatar = 1 };
QD_DECLARE_ENUM(EQD_GurrowInitialWorldPlacement)

// The identity key. Usable as a key only with a type other than Invalid and a name.
struct FQD_GurrowIdentityDescription {
  QD_STRUCT(FQD_GurrowIdentityDescription)

  FQD_GurrowIdentityDescription() = default;
  FQD_GurrowIdentityDescription(EQD_GurrowIdentityType InType, FName InName) : IdentityType(InType), IdentityName(InName) {}

  bool IsUsable() const { return IdentityType != EQD_GurrowIdentityType::Invalid && !IdentityName.IsNone(); }
  bool operator==(const FQD_GurrowIdentityDescription& Other) const {
    return IdentityType == Other.IdentityType && IdentityName == Other.IdentityName;
  }

  EQD_GurrowIdentityType IdentityType = EQD_GurrowIdentityType::RandomizedGurrow;
  FName IdentityName;
};

inline uint32 GetTypeHash(const FQD_GurrowIdentityDescription& Description) {
  return HashCombine(static_cast<uint32>(Description.IdentityType), GetTypeHash(Description.IdentityName));
}

// Only CampsiteSystem (0) and NoAvatar (1) are stored; player identities report Player.
struct FQD_GurrowWorldPlacementState {
  QD_STRUCT(FQD_GurrowWorldPlacementState)
  uint8 Placement = 0;
  bool operator==(const FQD_GurrowWorldPlacementState& Other) const = default;
};

struct FQD_IdentityWorldLocation {
  QD_STRUCT(FQD_IdentityWorldLocation)
  FTransform Transform;
  // The level's name without its streaming prefix.
  FName Map;
};

struct FQD_IdentitySavedLocation {
  QD_STRUCT(FQD_IdentitySavedLocation)
  std::optional<FQD_IdentityWorldLocation> Value;
};

// What the server declares once the library is complete: clients are complete when they hold
// exactly IdentityCount identities after bIsSet arrived.
struct FQD_IdentityLibraryReadiness {
  QD_STRUCT(FQD_IdentityLibraryReadiness)
  int32 IdentityCount = 0;
  bool bIsSet = false;
};
