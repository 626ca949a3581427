#pragma once
// UCanvas and its debug display manager. Headless, a canvas draws nothing: it keeps the text
// lines written to it (text, colour, font, position) so that tests and captures can read what
// the HUD's debug display showed.

#include "Core/CoreMinimal.h"
#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"

// A font of the engine's debug text. Only its name and line height matter without a screen.
class UFont : public UObject {
  QD_CLASS(UFont, UObject)

  // The engine's three debug fonts ("SmallFont", "MediumFont", "LargeFont"), created on first
  // use and kept for the process; created again when an engine teardown deleted them.
  static UFont* GetSmallFont();
  static UFont* GetMediumFont();
  static UFont* GetLargeFont();

  // Vertical advance of one line in canvas units.
  float LineHeight = 12.f;
};

// One line written through the debug display manager.
struct FDebugTextLine {
  FString Text;
  FLinearColor Color = FLinearColor::White;
  // The font's name ("SmallFont", ...): kept by name so a line outlives its font object.
  FName FontName;
  float X = 0.f;
  float Y = 0.f;
};

class UCanvas;

// Writes debug text one line under another, from a start position; remembers every line.
class FDisplayDebugManager {
 public:
  // Starts a new page: forgets the lines, sets the font and the position of the first line.
  void Initialize(UCanvas* InCanvas, UFont* NewFont, FVector2D InitialPosition);

  void SetFont(UFont* NewFont);
  UFont* GetFont() const { return Font.Get(); }
  void SetDrawColor(const FLinearColor& NewColor) { DrawColor = NewColor; }
  const FLinearColor& GetDrawColor() const { return DrawColor; }

  // Writes Text at horizontal offset PosX from the start column and moves down one line.
  void DrawString(const FString& Text, float PosX = 0.f);

  float GetYStep() const;
  float GetXPos() const { return CurrentPos.X; }
  float GetYPos() const { return CurrentPos.Y; }
  void SetYPos(float NewYPos) { CurrentPos.Y = NewYPos; }
  void ShiftYDrawPosition(float YOffset) { CurrentPos.Y += YOffset; }

  const TArray<FDebugTextLine>& GetLines() const { return Lines; }
  // The texts alone, in drawing order.
  TArray<FString> GetTexts() const;

 private:
  UCanvas* Canvas = nullptr;
  TWeakObjectPtr<UFont> Font;
  FLinearColor DrawColor = FLinearColor::White;
  FVector2D InitialPos = FVector2D(0.f, 0.f);
  FVector2D CurrentPos = FVector2D(0.f, 0.f);
  // Bounded: a handler that loops cannot grow one page without end.
  static constexpr int32 MaxLines = 4096;
  TArray<FDebugTextLine> Lines;
};

class UCanvas : public UObject {
  QD_CLASS(UCanvas, UObject)

  // Size of the picture the HUD draws into.
  float SizeX = 1280.f;
  float SizeY = 720.f;
  FDisplayDebugManager DisplayDebugManager;
};
