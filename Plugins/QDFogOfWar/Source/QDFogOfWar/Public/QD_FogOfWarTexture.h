#pragma once
// UQD_FogOfWarTexture: the fog's transient one-channel (G8) texture. Headless it is its texels
// and an upload record: each upload names the rows it sent, so a reveal sends only the rows it
// changed.

#include "Core/CoreMinimal.h"
#include "UI/Texture2D.h"

class UQD_FogOfWarTexture : public UTexture2D {
  QD_CLASS(UQD_FogOfWarTexture, UTexture2D)

  // A Size × Size texture of zero texels: grayscale compression, sRGB off, bilinear, clamped.
  static UQD_FogOfWarTexture* CreateTransient(UObject* Outer, int32 Size);

  // Copies NumRows rows starting at FirstRow from Source (Size × Size bytes) and uploads them.
  void UpdateRows(const uint8* Source, int32 FirstRow, int32 NumRows);

  uint8 GetTexel(int32 X, int32 Y) const;
  const TArray<uint8>& GetTexels() const { return Texels; }
  int32 GetUploadCount() const { return UploadCount; }
  int32 GetLastUploadRows() const { return LastUploadRows; }

  bool bSRGB = true;
  bool bGrayscaleCompression = false;
  bool bBilinearFilter = false;
  bool bClampX = false;
  bool bClampY = false;

 private:
  TArray<uint8> Texels;
  int32 UploadCount = 0;
  int32 LastUploadRows = 0;
};
