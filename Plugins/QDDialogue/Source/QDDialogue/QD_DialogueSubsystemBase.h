#pragma once
// The part of the world's dialogue subsystem that lower layers reach: the subtitle reading
// speed the player's settings push. The game's UQD_DialogueSubsystem derives from it.

#include "Core/Text.h"
#include "World/WorldSubsystem.h"

class UQD_DialogueSubsystemBase : public UWorldSubsystem {
  QD_CLASS(UQD_DialogueSubsystemBase, UWorldSubsystem)

  // The world's dialogue subsystem; none without a world.
  static UQD_DialogueSubsystemBase* GetBase(const UObject* WorldContextObject);

  // Characters of the text divided by the reading speed (below 1 counts as 1).
  double GetSubtitleDuration(const FText& Subtitle) const;

  // Characters per second a subtitle stays up for.
  int32 SubtitleCharactersPerSecond = 12;
};
