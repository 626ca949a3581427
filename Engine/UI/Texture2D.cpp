#include "UI/Texture2D.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UTexture2D, Engine) {
  R.Property("SizeX", &UTexture2D::SizeX);
  R.Property("SizeY", &UTexture2D::SizeY);
}
