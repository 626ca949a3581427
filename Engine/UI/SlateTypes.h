#pragma once
// Plain values the widgets share: visibility, geometry, margins, fonts with fixed metrics,
// brushes as data records, and the draw list every visible widget adds to when painted.
//
// Text is measured on a fixed grid: every character of a font of size S is S/2 wide (at least
// one unit) and a line is S + S/4 high, so desired sizes and wrapping are the same on every run
// and every machine.

#include "Core/CoreMinimal.h"
#include "Core/Math/Color.h"
#include "Core/Math/Vector2D.h"
#include "Object/Class.h"
#include "Object/WeakObjectPtr.h"

enum class ESlateVisibility : uint8 { Visible, Collapsed, Hidden, HitTestInvisible, SelfHitTestInvisible };
QD_DECLARE_ENUM(ESlateVisibility)

enum class EHorizontalAlignment : uint8 { HAlign_Fill, HAlign_Left, HAlign_Center, HAlign_Right };
enum class EVerticalAlignment : uint8 { VAlign_Fill, VAlign_Top, VAlign_Center, VAlign_Bottom };
using enum EHorizontalAlignment;
using enum EVerticalAlignment;

// Paints and takes space.
inline bool IsVisibleForLayout(ESlateVisibility V) { return V != ESlateVisibility::Collapsed; }
inline bool IsVisibleForPaint(ESlateVisibility V) {
  return V != ESlateVisibility::Collapsed && V != ESlateVisibility::Hidden;
}
// The widget itself takes clicks (its children may even when it does not).
inline bool IsSelfHitTestable(ESlateVisibility V) { return V == ESlateVisibility::Visible; }
inline bool AreChildrenHitTestable(ESlateVisibility V) {
  return V == ESlateVisibility::Visible || V == ESlateVisibility::SelfHitTestInvisible;
}

struct FMargin {
  float Left = 0.f, Top = 0.f, Right = 0.f, Bottom = 0.f;
  FMargin() = default;
  explicit FMargin(float Uniform) : Left(Uniform), Top(Uniform), Right(Uniform), Bottom(Uniform) {}
  FMargin(float Horizontal, float Vertical) : Left(Horizontal), Top(Vertical), Right(Horizontal), Bottom(Vertical) {}
  FMargin(float L, float T, float R, float B) : Left(L), Top(T), Right(R), Bottom(B) {}
  float GetTotalHorizontal() const { return Left + Right; }
  float GetTotalVertical() const { return Top + Bottom; }
  bool operator==(const FMargin&) const = default;
};

// A widget's place on the screen, in viewport units (pixels).
struct FGeometry {
  FVector2D Position;
  FVector2D Size;
  bool IsUnderLocation(const FVector2D& Point) const {
    return Point.X >= Position.X && Point.Y >= Position.Y && Point.X < Position.X + Size.X &&
           Point.Y < Position.Y + Size.Y;
  }
  bool operator==(const FGeometry& O) const {
    return Position.X == O.Position.X && Position.Y == O.Position.Y && Size.X == O.Size.X && Size.Y == O.Size.Y;
  }
};

struct FSlateFontInfo {
  FSlateFontInfo() = default;
  FSlateFontInfo(FName InTypeface, int32 InSize) : TypefaceFontName(InTypeface), Size(InSize) {}
  FName TypefaceFontName = FName("Regular");
  int32 Size = 16;
  int32 OutlineSize = 0;
};

namespace QD::UI {
float GetCharacterWidth(const FSlateFontInfo& Font);
float GetLineHeight(const FSlateFontInfo& Font);
// Characters (code points) of UTF-8 text.
int32 CountCharacters(const FString& Text);
// Byte offset of the character after / before the one at ByteIndex.
int32 NextCharacterBoundary(const FString& Text, int32 ByteIndex);
int32 PreviousCharacterBoundary(const FString& Text, int32 ByteIndex);
FString EncodeCharacter(uint32 CodePoint);
// Breaks text into lines no wider than WrapWidth (<= 0: no wrapping): at explicit line breaks,
// and between words; a word longer than the width is cut at the width.
TArray<FString> WrapText(const FString& Text, const FSlateFontInfo& Font, float WrapWidth);
// Width of the widest line and height of all lines.
FVector2D MeasureLines(const TArray<FString>& Lines, const FSlateFontInfo& Font);
}  // namespace QD::UI

enum class ESlateBrushDrawType : uint8 { NoDrawType, Box, Border, Image, RoundedBox };

// An image or box as a data record: what would be drawn, not a texture handle.
struct FSlateBrush {
  FVector2D ImageSize = FVector2D(32.0, 32.0);
  FLinearColor TintColor = FLinearColor::White;
  ESlateBrushDrawType DrawAs = ESlateBrushDrawType::Image;
  // The resource the brush shows (a texture or material path); None for a plain colour.
  FName ResourceName;
  TWeakObjectPtr<UObject> ResourceObject;
  bool operator==(const FSlateBrush& O) const {
    return ImageSize.X == O.ImageSize.X && ImageSize.Y == O.ImageSize.Y && TintColor == O.TintColor &&
           DrawAs == O.DrawAs && ResourceName == O.ResourceName && ResourceObject == O.ResourceObject;
  }
};

// One visible widget as painted: what tests inspect and the picture rasterises.
struct FWidgetDrawElement {
  FName Kind;   // the widget's class without its prefix: "TextBlock", "Button"
  FName Name;   // the widget's object name
  FGeometry Geometry;
  FString Text;            // shown text (the whole text; Lines holds it as wrapped)
  TArray<FString> Lines;   // for text kinds
  FName Style;             // rich-text style or widget style name; None for the default
  FLinearColor Color = FLinearColor::White;            // text or foreground colour
  FLinearColor BackgroundColor = FLinearColor(0.f, 0.f, 0.f, 0.f);  // transparent: none
  FSlateFontInfo Font;
  int32 Layer = 0;  // paint order: higher is over lower
  bool bEnabled = true;
  bool bFocused = false;
};

struct FWidgetDrawList {
  TArray<FWidgetDrawElement> Elements;
  void Reset() { Elements.clear(); }
  // First element of that widget name, or none.
  const FWidgetDrawElement* FindByName(FName Name) const;
  TArray<const FWidgetDrawElement*> FindAllOfKind(FName Kind) const;
};
