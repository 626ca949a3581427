#pragma once
// UQD_MicroBiomeTexture: the transient 8-bit BGRA texture the map's microbiome layer paints,
// one exact colour per microbiome kind; mip 0 is kept so lookups read colours back.

#include "Core/CoreMinimal.h"
#include "Core/Math/Color.h"
#include "UI/Texture2D.h"

class UQD_MicroBiomeTexture : public UTexture2D {
  QD_CLASS(UQD_MicroBiomeTexture, UTexture2D)

  // N × N pixels of Fill: sRGB off, bilinear.
  static UQD_MicroBiomeTexture* CreateTransient(UObject* Outer, int32 Size, uint32 Fill);
  // The 32-bit value of an FColor (bytes B, G, R, A in memory).
  static uint32 ToPixel(const FColor& Color);
  uint32 GetPixel(int32 X, int32 Y) const;
  void UpdateResource() { ++UploadCount; }

  // Mip 0, row-major.
  TArray<uint32> Mip0;
  bool bSRGB = false;
  bool bBilinearFilter = true;
  int32 UploadCount = 0;
};
