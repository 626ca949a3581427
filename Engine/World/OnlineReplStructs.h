#pragma once
// FUniqueNetIdRepl: a player's unique net id as it travels on the wire and into saves. Ids are
// text here (the online services make them); an empty id means none.

#include "Core/CoreMinimal.h"
#include "Object/Class.h"

struct FUniqueNetIdRepl {
  QD_STRUCT(FUniqueNetIdRepl)

  FUniqueNetIdRepl() = default;
  explicit FUniqueNetIdRepl(FString InId) : Id(std::move(InId)) {}

  bool IsValid() const { return !Id.IsEmpty(); }
  const FString& ToString() const { return Id; }
  // The online services' type of id ("NULL": made on this machine).
  FName GetType() const { return Type; }

  // Ids compare as text without regard to case, as saved documents keyed by them do.
  friend bool operator==(const FUniqueNetIdRepl& A, const FUniqueNetIdRepl& B) {
    return A.Id.Equals(B.Id, ESearchCase::IgnoreCase);
  }

  FString Id;
  FName Type = "NULL";
};
