#pragma once
// The collision profile table: a few built-in profiles, then those of the engine config
//   [/Script/Engine.CollisionProfile]
//   +DefaultChannelResponses=(Channel=ECC_GameTraceChannel1,DefaultResponse=ECR_Block,Name="Foliage")
//   +Profiles=(Name="Druvel",CollisionEnabled=QueryAndPhysics,ObjectTypeName="Pawn",
//              CustomResponses=((Channel="Pawn",Response=ECR_Ignore),(Channel="Visibility",Response=ECR_Block)))
// A profile's responses start from every channel's default response (Block unless a channel
// line says otherwise); a config profile with the name of a built-in one replaces it. Malformed
// lines log a warning and are skipped. Lookups are safe from any thread.

#include <shared_mutex>

#include "Physics/CollisionTypes.h"

struct FCollisionProfileTemplate {
  FName Name;
  ECollisionEnabled::Type CollisionEnabled = ECollisionEnabled::QueryAndPhysics;
  ECollisionChannel ObjectType = ECC_WorldStatic;
  FCollisionResponseContainer Responses;
};

class UCollisionProfile {
 public:
  // The table, read from the engine config on first use.
  static UCollisionProfile* Get();
  bool GetProfileTemplate(FName ProfileName, FCollisionProfileTemplate& OutTemplate) const;
  // Adds or replaces a profile.
  void AddProfile(const FCollisionProfileTemplate& Profile);
  TArray<FName> GetProfileNames() const;

  // Channels by their config names: "Pawn" or "ECC_Pawn", or a game channel's given name.
  bool FindChannel(std::string_view ChannelName, ECollisionChannel& OutChannel) const;
  FName GetChannelName(ECollisionChannel Channel) const;

  // Back to the built-in profiles, then the given config lines; returns how many lines were
  // skipped as malformed.
  int32 ApplyConfigLines(const TArray<FString>& ChannelLines, const TArray<FString>& ProfileLines);
  // ApplyConfigLines with the engine config's lines.
  int32 ReloadConfig();

  static constexpr const char* ConfigSection = "/Script/Engine.CollisionProfile";

 private:
  UCollisionProfile();
  void ResetToBuiltIns();
  bool ParseChannelLine(std::string_view Line);
  bool ParseProfileLine(std::string_view Line, FCollisionProfileTemplate& OutProfile) const;
  void AddProfileLocked(const FCollisionProfileTemplate& Profile);
  bool FindChannelLocked(std::string_view ChannelName, ECollisionChannel& OutChannel) const;

  mutable std::shared_mutex Lock;
  TArray<FCollisionProfileTemplate> Profiles;
  FName ChannelNames[ECC_MAX];
  ECollisionResponse DefaultResponses[ECC_MAX];
};
