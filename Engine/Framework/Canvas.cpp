/*
 * Records debug text in memory as positioned lines. Initialize must come first on each page;
 * DrawString then stores a line and moves the shared cursor down by the current font's height. The
 * three fonts are made on demand by one helper and held through weak pointers, so the manager
 * copes with a font that is gone.
 */
#include "Framework/Canvas.h"

#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"

QD_IMPLEMENT_CLASS(UFont, QDFramework) {}
QD_IMPLEMENT_CLASS(UCanvas, QDFramework) {}

namespace {
UFont* GetOrCreateFont(TWeakObjectPtr<UFont>& Cache, const char* Name, float LineHeight) {
  if (UFont* Existing = Cache.Get()) return Existing;
  // Nothing else owns the font, so it is rooted below; the weak cache alone would not keep it
  // alive.
  UFont* Font = NewObject<UFont>(GetTransientPackage(), FName(Name), RF_Standalone);
  Font->LineHeight = LineHeight;
  Font->AddToRoot();
  Cache = Font;
  return Font;
}
}  // namespace

UFont* UFont::GetSmallFont() {
  static TWeakObjectPtr<UFont> Cache;
  return GetOrCreateFont(Cache, "SmallFont", 10.f);
}
UFont* UFont::GetMediumFont() {
  static TWeakObjectPtr<UFont> Cache;
  return GetOrCreateFont(Cache, "MediumFont", 14.f);
}
UFont* UFont::GetLargeFont() {
  static TWeakObjectPtr<UFont> Cache;
  return GetOrCreateFont(Cache, "LargeFont", 20.f);
}

void FDisplayDebugManager::Initialize(UCanvas* InCanvas, UFont* NewFont, FVector2D InitialPosition) {
  Canvas = InCanvas;
  Font = NewFont;
  DrawColor = FLinearColor::White;
  InitialPos = InitialPosition;
  CurrentPos = InitialPosition;
  Lines.clear();
}

void FDisplayDebugManager::SetFont(UFont* NewFont) { Font = NewFont; }

float FDisplayDebugManager::GetYStep() const {
  const UFont* Current = Font.Get();
  return Current ? Current->LineHeight : 12.f;
}

void FDisplayDebugManager::DrawString(const FString& Text, float PosX) {
  // A full page drops the text, but the cursor still advances, so positions read afterwards stay
  // as they would be without the limit.
  if (Num(Lines) < MaxLines) {
    const UFont* Current = Font.Get();
    Lines.push_back(FDebugTextLine{Text, DrawColor, Current ? Current->GetFName() : FName(), static_cast<float>(CurrentPos.X + PosX),
                                   static_cast<float>(CurrentPos.Y)});
  }
  CurrentPos.Y += GetYStep();
}

TArray<FString> FDisplayDebugManager::GetTexts() const {
  TArray<FString> Texts;
  Texts.reserve(Lines.size());
  for (const FDebugTextLine& Line : Lines) Texts.push_back(Line.Text);
  return Texts;
}
