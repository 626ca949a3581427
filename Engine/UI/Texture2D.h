#pragma once
// A 2D texture as a data record: its name and pixel size stand in for the picture, which the
// headless layer never uploads. Loaded as an asset like any other reflected class.

#include "Core/CoreMinimal.h"
#include "Object/Object.h"

class UTexture2D : public UObject {
  QD_CLASS(UTexture2D, UObject)
  int32 GetSizeX() const { return SizeX; }
  int32 GetSizeY() const { return SizeY; }

  int32 SizeX = 0;
  int32 SizeY = 0;
};
