/*
 * Holds the fog mask as a square of one byte per texel, zeroed on creation and then refreshed by
 * bands of rows.
 */
#include "QD_FogOfWarTexture.h"

#include <algorithm>
#include <cstring>

#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"

QD_IMPLEMENT_CLASS(UQD_FogOfWarTexture, QDFogOfWar) { R.ClassFlags(CLASS_Transient); }

UQD_FogOfWarTexture* UQD_FogOfWarTexture::CreateTransient(UObject* Outer, int32 Size) {
  if (Size <= 0) return nullptr;
  auto* Texture = NewObject<UQD_FogOfWarTexture>(Outer ? Outer : GetTransientPackage());
  Texture->SizeX = Texture->SizeY = Size;
  Texture->bSRGB = false;
  Texture->bGrayscaleCompression = true;
  Texture->bBilinearFilter = true;
  Texture->bClampX = Texture->bClampY = true;
  Texture->Texels.assign(static_cast<size_t>(Size) * static_cast<size_t>(Size), 0);
  Texture->UploadCount = 1;
  Texture->LastUploadRows = Size;
  return Texture;
}

// Source points at the start of a full grid of the same size, not at FirstRow, since the offset is
// added to both sides. With SizeX 40, FirstRow 32 and NumRows 8, it copies 320 bytes from offset
// 1280. Ranges beyond the texture are clamped.
void UQD_FogOfWarTexture::UpdateRows(const uint8* Source, int32 FirstRow, int32 NumRows) {
  if (!Source || SizeX <= 0) return;
  FirstRow = std::clamp(FirstRow, 0, SizeY);
  NumRows = std::clamp(NumRows, 0, SizeY - FirstRow);
  const size_t Offset = static_cast<size_t>(FirstRow) * static_cast<size_t>(SizeX);
  std::memcpy(Texels.data() + Offset, Source + Offset, static_cast<size_t>(NumRows) * static_cast<size_t>(SizeX));
  ++UploadCount;
  LastUploadRows = NumRows;
}

uint8 UQD_FogOfWarTexture::GetTexel(int32 X, int32 Y) const {
  if (X < 0 || Y < 0 || X >= SizeX || Y >= SizeY) return 0;
  return Texels[static_cast<size_t>(Y) * static_cast<size_t>(SizeX) + static_cast<size_t>(X)];
}
