/*
 * Creates the square colour texture in memory and converts between colours and its row-major
 * pixels.
 */
#include "KestruneGame/PCG/QD_MicroBiomeTexture.h"

#include <cstring>

#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"

QD_IMPLEMENT_CLASS(UQD_MicroBiomeTexture, KestruneGame) { R.ClassFlags(CLASS_Transient); }

UQD_MicroBiomeTexture* UQD_MicroBiomeTexture::CreateTransient(UObject* Outer, int32 Size, uint32 Fill) {
  auto* Texture = NewObject<UQD_MicroBiomeTexture>(Outer ? Outer : GetTransientPackage());
  // A zero or negative size gives an empty mip, for which GetPixel returns 0 everywhere.
  Texture->SizeX = Texture->SizeY = Size > 0 ? Size : 0;
  Texture->Mip0.assign(static_cast<size_t>(Texture->SizeX) * static_cast<size_t>(Texture->SizeY), Fill);
  return Texture;
}

uint32 UQD_MicroBiomeTexture::ToPixel(const FColor& Color) {
  uint32 Value = 0;
  const uint8 Bytes[4] = {Color.B, Color.G, Color.R, Color.A};
  // Copies bytes in memory order: on a little-endian machine R 255, G 128, B 0, A 255 becomes
  // 0xFFFF8000.
  std::memcpy(&Value, Bytes, sizeof(Value));
  return Value;
}

uint32 UQD_MicroBiomeTexture::GetPixel(int32 X, int32 Y) const {
  if (X < 0 || Y < 0 || X >= SizeX || Y >= SizeY) return 0;
  return Mip0[static_cast<size_t>(Y) * static_cast<size_t>(SizeX) + static_cast<size_t>(X)];
}
