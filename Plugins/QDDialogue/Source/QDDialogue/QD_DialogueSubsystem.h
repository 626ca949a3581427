#pragma once
// UQD_DialogueSubsystem: the world's dialogue service. Holds the subtitle reading speed that the
// player's settings push (characters per second a line stays up for).

#include "World/WorldSubsystem.h"

class UQD_DialogueSubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_DialogueSubsystem, UWorldSubsystem)

  static UQD_DialogueSubsystem* Get(const UObject* WorldContextObject);

  int32 SubtitleCharactersPerSecond = 12;
};
