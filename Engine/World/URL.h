#pragma once
// FURL: a travel address, "[host[:port]/]map[?option[=value]...][#portal]". A URL without a
// host is a map on this machine; with one, a server to join. Options travel with the URL into
// the new world (its game mode reads them as its options string: "?listen?game=InGame").
//
// Travel URLs come from the command line, menus and peers: Parse refuses what is longer than
// the bounds below or names a map that is not a plain name, and never throws.

#include "Core/CoreMinimal.h"

struct FURL {
  static constexpr std::size_t MaxLength = 4096;
  static constexpr int32 MaxOptions = 64;
  static constexpr int32 MaxMapNameLength = 64;
  static constexpr int32 DefaultPort = 7777;

  // Empty for a map on this machine.
  FString Host;
  int32 Port = DefaultPort;
  // The map's package ("/Game/Maps/Name"); a bare name is read as one of "/Game/Maps/".
  FString Map;
  // Options in the order given, each "Key" or "Key=Value".
  TArray<FString> Op;
  FString Portal;
  bool bValid = false;

  FURL() = default;
  // Parses Text; bValid says whether it was accepted.
  explicit FURL(const FString& Text);
  static bool Parse(const FString& Text, FURL& OutURL, FString* OutError = nullptr);

  bool IsLocalInternal() const { return Host.IsEmpty(); }
  // The map's short name ("Name" of "/Game/Maps/Name").
  FString GetMapShortName() const;

  // Options are matched by key, ignoring case.
  bool HasOption(const FString& Key) const;
  // The value of "Key=Value"; Default when absent (an option without a value gives "").
  FString GetOption(const FString& Key, const FString& Default = FString()) const;
  // Adds or replaces the option of the same key ("Key" or "Key=Value").
  void AddOption(const FString& Option);
  void RemoveOption(const FString& Key);
  // "?a?b=c", or empty without options.
  FString GetOptionsString() const;
  // "host:port/map?options#portal".
  FString ToString() const;
};

namespace QD::URL {
// A map name usable in a URL and as a content file: 1 to MaxMapNameLength letters, digits,
// '_' or '-'.
bool IsValidMapShortName(const FString& Name);
// The key of "Key=Value" or "Key".
FString GetOptionKey(const FString& Option);
}  // namespace QD::URL
