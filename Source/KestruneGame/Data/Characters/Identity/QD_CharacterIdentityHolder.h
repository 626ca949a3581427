#pragma once
// A player state that keeps its player's character identity (the game's player state): the
// identity components set it without knowing the player state's class.

class UQD_GurrowIdentityRuntimeData;

class IQD_CharacterIdentityHolder {
 public:
  virtual ~IQD_CharacterIdentityHolder() = default;
  virtual UQD_GurrowIdentityRuntimeData* GetCharacterIdentity() const = 0;
  virtual void SetCharacterIdentity(UQD_GurrowIdentityRuntimeData* NewIdentity) = 0;
};
