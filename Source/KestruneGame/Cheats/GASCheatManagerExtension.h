#pragma once
// UGASCheatManagerExtension: "AddAttribute Name Value" and "SetAttribute Name Value" change one
// gameplay attribute of the player's pawn by name, on every player's cheat manager.

#include "QD_CheatManagerExtension.h"

class UGASCheatManagerExtension : public UQD_CheatManagerExtension {
  QD_CLASS(UGASCheatManagerExtension, UQD_CheatManagerExtension)

  void AddAttribute(const FString& AttributeName, float NewValue) const;
  void SetAttribute(const FString& AttributeName, float NewValue) const;
};
