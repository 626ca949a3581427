#pragma once
// The subtitles plug-in's display options: the format the game instance shows subtitles in
// (headless: kept for readers).

#include "Core/CoreMinimal.h"
#include "Object/Class.h"
#include "World/GameInstanceSubsystem.h"

class ULocalPlayer;

enum class ESubtitleDisplaySpeed : uint8 { VerySlow = 0, Slow, Medium, Fast, VeryFast };
QD_DECLARE_ENUM(ESubtitleDisplaySpeed)
enum class ESubtitleDisplayTextSize : uint8 { ExtraSmall = 0, Small, Medium, Large, ExtraLarge };
QD_DECLARE_ENUM(ESubtitleDisplayTextSize)
enum class ESubtitleDisplayTextColor : uint8 { White = 0, Yellow };
enum class ESubtitleDisplayTextBorder : uint8 { None = 0, Outline, DropShadow };
enum class ESubtitleDisplayBackgroundOpacity : uint8 { Clear = 0, Low, Medium, High, Solid };

struct FSubtitleFormat {
  ESubtitleDisplayTextSize SubtitleTextSize = ESubtitleDisplayTextSize::Medium;
  ESubtitleDisplaySpeed SubtitleDisplaySpeed = ESubtitleDisplaySpeed::Medium;
  ESubtitleDisplayTextColor SubtitleTextColor = ESubtitleDisplayTextColor::White;
  ESubtitleDisplayTextBorder SubtitleTextBorder = ESubtitleDisplayTextBorder::None;
  ESubtitleDisplayBackgroundOpacity SubtitleBackgroundOpacity = ESubtitleDisplayBackgroundOpacity::Clear;
  bool operator==(const FSubtitleFormat&) const = default;
};

class USubtitleDisplaySubsystem : public UGameInstanceSubsystem {
  QD_CLASS(USubtitleDisplaySubsystem, UGameInstanceSubsystem)

  // The subsystem of the player's game instance; null without one.
  static USubtitleDisplaySubsystem* Get(const ULocalPlayer* LocalPlayer);

  void SetSubtitleDisplayOptions(const FSubtitleFormat& InFormat) { Format = InFormat; ++FormatChanges; }
  const FSubtitleFormat& GetSubtitleDisplayOptions() const { return Format; }
  // How many times a format was handed over.
  int32 GetFormatChangeCount() const { return FormatChanges; }

 private:
  FSubtitleFormat Format;
  int32 FormatChanges = 0;
};
