/*
 * Paints a widget draw list into an RGBA buffer on the CPU and saves such a buffer as PNG.
 * RasterizeDrawList orders the elements, then draws boxes, bars, glyph strokes and focus frames
 * through FCanvas, where every shape ends up in FillRect and Blend. It clamps the size it is given
 * without handing the clamped values back, so the caller must pass WritePng the clamped width and
 * height, or the size check there fails.
 */
#include "UI/WidgetPicture.h"

#include <algorithm>
#include <cmath>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_easy_font.h>
#include <stb_image_write.h>

namespace QD::UI {
namespace {
// Borrows the pixel array and does not own it: the array must already hold Width * Height * 4
// bytes and outlive the canvas.
struct FCanvas {
  int32 Width = 0;
  int32 Height = 0;
  TArray<uint8>& Pixels;

  // Source-over blend with no range check; callers keep X and Y inside the canvas. A byte of 100
  // under a source of 1.0 at alpha 0.5 gives 50 + 127.5, rounded to 178.
  void Blend(int32 X, int32 Y, const FLinearColor& C) {
    uint8* P = &Pixels[(static_cast<std::size_t>(Y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(X)) * 4];
    const float A = std::clamp(C.A, 0.f, 1.f);
    auto Mix = [A](uint8 Dst, float Src) {
      return static_cast<uint8>(std::lround(Dst * (1.f - A) + std::clamp(Src, 0.f, 1.f) * 255.f * A));
    };
    P[0] = Mix(P[0], C.R);
    P[1] = Mix(P[1], C.G);
    P[2] = Mix(P[2], C.B);
    P[3] = 255;
  }
  // Edges grow outwards to whole pixels, right and bottom exclusive: 10.2 to 12.1 paints columns
  // 10, 11 and 12. Clamping to the canvas is what keeps Blend in range, and an inverted rectangle
  // paints nothing.
  void FillRect(double X0, double Y0, double X1, double Y1, const FLinearColor& C) {
    if (C.A <= 0.f) return;
    const int32 Left = std::clamp(static_cast<int32>(std::floor(X0)), 0, Width);
    const int32 Top = std::clamp(static_cast<int32>(std::floor(Y0)), 0, Height);
    const int32 Right = std::clamp(static_cast<int32>(std::ceil(X1)), 0, Width);
    const int32 Bottom = std::clamp(static_cast<int32>(std::ceil(Y1)), 0, Height);
    for (int32 Y = Top; Y < Bottom; ++Y) {
      for (int32 X = Left; X < Right; ++X) Blend(X, Y, C);
    }
  }
  // The bars lie inside the box and overlap at the corners, so a translucent colour would be
  // blended twice there.
  void FrameRect(const FGeometry& G, const FLinearColor& C) {
    const double X0 = G.Position.X, Y0 = G.Position.Y, X1 = X0 + G.Size.X, Y1 = Y0 + G.Size.Y;
    FillRect(X0, Y0, X1, Y0 + 2, C);
    FillRect(X0, Y1 - 2, X1, Y1, C);
    FillRect(X0, Y0, X0 + 2, Y1, C);
    FillRect(X1 - 2, Y0, X1, Y1, C);
  }
  // One line of text in stb's stroke font, scaled to the fixed character cell.
  void DrawTextLine(const FString& Line, double X, double Y, const FSlateFontInfo& Font, const FLinearColor& C,
                    const FGeometry& Clip) {
    if (Line.empty() || C.A <= 0.f) return;
    // The stroke font is ASCII; other characters show as '?', one cell each.
    FString Ascii;
    for (std::size_t I = 0; I < Line.size(); ++I) {
      const unsigned char Ch = static_cast<unsigned char>(Line[I]);
      // UTF-8 continuation bytes are skipped, so a two-byte character leaves one '?' from its lead
      // byte and keeps one cell.
      if ((Ch & 0xC0) == 0x80) continue;
      Ascii.push_back(Ch < 0x80 && Ch >= 32 ? static_cast<char>(Ch) : '?');
    }
    const float Cell = GetCharacterWidth(Font);
    const float Scale = Cell / 6.f;
    static thread_local TArray<char> Buffer(1 << 12);
    // Layout measures text in fixed cells; the stroke font is proportional, so each character is
    // drawn in its own cell, a wide one ('m', 'w') narrowed to fit, and no label runs past the
    // width it was given.
    const double OY = Y + (GetLineHeight(Font) - 8.f * Scale) / 2.0;
    char Glyph[2] = {0, 0};
    for (std::size_t Index = 0; Index < Ascii.size(); ++Index) {
      Glyph[0] = Ascii[Index];
      // A space needs no strokes; its cell stays empty because positions come from Index.
      if (Glyph[0] == ' ') continue;
      const int32 Quads = stb_easy_font_print(0.f, 0.f, Glyph, nullptr, Buffer.data(), static_cast<int>(Buffer.size()));
      const float* V = reinterpret_cast<const float*>(Buffer.data());
      float Right = 0.f;
      // Each quad is 16 floats, four per vertex, and float 8 is the x of the corner opposite the
      // first. A glyph 7 units wide is squeezed by 5/7.
      for (int32 Q = 0; Q < Quads; ++Q) Right = std::max(Right, V[Q * 16 + 8]);
      // A cell holds the glyph and one unit of space after it.
      const float ScaleX = Right > 5.f ? Scale * 5.f / Right : Scale;
      const double OX = X + static_cast<double>(Index) * Cell;
      for (int32 Q = 0; Q < Quads; ++Q) {
        const float* Quad = V + Q * 16;  // four vertices of x, y, z, colour
        double X0 = OX + Quad[0] * ScaleX, Y0 = OY + Quad[1] * Scale;
        double X1 = OX + Quad[8] * ScaleX, Y1 = OY + Quad[9] * Scale;
        X0 = std::max(X0, Clip.Position.X);
        Y0 = std::max(Y0, Clip.Position.Y);
        X1 = std::min(X1, Clip.Position.X + Clip.Size.X);
        Y1 = std::min(Y1, Clip.Position.Y + Clip.Size.Y);
        // Strokes clipped away entirely are dropped first; widening to one pixel would otherwise
        // bring them back.
        if (X1 > X0 && Y1 > Y0) FillRect(X0, Y0, std::max(X1, X0 + 1.0), std::max(Y1, Y0 + 1.0), C);
      }
    }
  }
};
}  // namespace

FLinearColor GetPictureBackgroundColor() { return FLinearColor(0.25f, 0.35f, 0.45f, 1.f); }

void RasterizeDrawList(const FWidgetDrawList& DrawList, int32 Width, int32 Height, TArray<uint8>& OutPixels) {
  Width = std::clamp(Width, 1, 8192);
  Height = std::clamp(Height, 1, 8192);
  OutPixels.assign(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height) * 4, 0);
  FCanvas Canvas{Width, Height, OutPixels};
  // The fill is opaque, so it also turns the zeroed alpha of every pixel to 255.
  Canvas.FillRect(0, 0, Width, Height, GetPictureBackgroundColor());
  TArray<const FWidgetDrawElement*> Sorted;
  for (const FWidgetDrawElement& E : DrawList.Elements) Sorted.push_back(&E);
  // The stable sort keeps list order within a layer, so later elements paint over earlier ones.
  std::stable_sort(Sorted.begin(), Sorted.end(),
                   [](const FWidgetDrawElement* A, const FWidgetDrawElement* B) { return A->Layer < B->Layer; });
  for (const FWidgetDrawElement* E : Sorted) {
    const FGeometry& G = E->Geometry;
    if (G.Size.X <= 0.0 || G.Size.Y <= 0.0) continue;
    Canvas.FillRect(G.Position.X, G.Position.Y, G.Position.X + G.Size.X, G.Position.Y + G.Size.Y, E->BackgroundColor);
    if (E->Kind == FName("ProgressBar")) {
      // The fill is the share written in the text ("40%").
      const double Share = std::clamp(std::atof(E->Text.c_str()) / 100.0, 0.0, 1.0);
      Canvas.FillRect(G.Position.X, G.Position.Y, G.Position.X + G.Size.X * Share, G.Position.Y + G.Size.Y, E->Color);
    } else if (E->Kind == FName("Image")) {
      Canvas.FillRect(G.Position.X, G.Position.Y, G.Position.X + G.Size.X, G.Position.Y + G.Size.Y, E->Color);
    } else if (E->Kind != FName("RichTextRun")) {
      // Elements without wrapped lines fall back to their whole text as one line.
      const TArray<FString> Lines = E->Lines.empty() && !E->Text.empty() ? TArray<FString>{E->Text} : E->Lines;
      double Y = G.Position.Y;
      for (const FString& Line : Lines) {
        Canvas.DrawTextLine(Line, G.Position.X, Y, E->Font, E->Color, G);
        Y += GetLineHeight(E->Font);
        if (Y >= G.Position.Y + G.Size.Y) break;
      }
    }
    // Drawn after the element's own content so that the content cannot cover it; higher layers
    // still can.
    if (E->bFocused) Canvas.FrameRect(G, FLinearColor(1.f, 0.8f, 0.2f, 1.f));
  }
}

FWidgetPictureResult WritePng(const FString& PngPath, int32 Width, int32 Height, const TArray<uint8>& Pixels) {
  FWidgetPictureResult Result;
  Result.Width = Width;
  Result.Height = Height;
  // The buffer must match the size exactly, since the writer reads Height rows of Width * 4 bytes.
  if (Width <= 0 || Height <= 0 || Pixels.size() != static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height) * 4) {
    Result.Error = "The picture has no pixels to write.";
    return Result;
  }
  if (!stbi_write_png(PngPath.c_str(), Width, Height, 4, Pixels.data(), Width * 4)) {
    Result.Error = FString::Printf("Could not write the picture '%s'.", *PngPath);
    return Result;
  }
  Result.bSucceeded = true;
  return Result;
}
}  // namespace QD::UI
