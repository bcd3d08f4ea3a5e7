// How a described window is laid out at a given scale: one rule for every toolkit, so that each
// backend only carries it out.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "app/FormDescription.h"

namespace orvane {

// Pixels at this many dots per inch (96 is 100%).
inline constexpr int kBaseDpi = 96;

struct PixelRect {
    int left = 0, top = 0, width = 0, height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct PixelSize {
    int width = 0, height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// A length in twips as pixels at `dpi`, rounded to the nearest.
int TwipsToPixels(int twips, double dpi);

// A control's place at `dpi`. Its edges are converted rather than its size, so controls that
// touch in twips touch in pixels at every scale.
PixelRect ControlRect(const ControlDescription& control, double dpi);
PixelSize ClientSize(const FormDescription& description, double dpi);

// Where a window of `size` goes so that it is centred over `owner`, moved as little as needed to
// lie inside `workArea`; the top-left corner wins when it is larger than the area. All three are
// outer frames in screen pixels.
PixelRect CentredOver(const PixelRect& owner, PixelSize size, const PixelRect& workArea);

// The order in which a toolkit makes a window's controls, which is also the keyboard order: the
// controls that take focus by tab index, and each label just before the box it names (screen
// readers name a box after the label made right before it), or else just before the first
// control with a higher tab index.
std::vector<const ControlDescription*> CreationOrder(const FormDescription& description);

// The control that has the focus when the window opens: the first box (text box or list) in
// keyboard order, where the user's work starts, else the first control that takes focus.
const ControlDescription* FirstFocus(const FormDescription& description);

// The width in twips where a control's caption can show without another control covering it:
// a label ends where a control on its own row begins.
int CaptionRoom(const FormDescription& description, const ControlDescription& control);

// A caption's extent in pixels when drawn at a size in points.
struct TextExtent {
    double width = 0, height = 0;
};
using MeasureCaption = std::function<TextExtent(std::u16string_view caption, double points)>;

// Pixels a toolkit keeps clear around a caption, on both sides together, at the window's scale.
struct CaptionMargins {
    double buttonWidth = 0, buttonHeight = 0;
    double labelWidth = 0, labelHeight = 0;
};

// Pixels at 100%, and as many more as the scale, that a label's caption keeps clear of the
// control beside it; a button's margins keep its caption as far inside its frame.
inline constexpr double kCaptionSparePixels = 2;

inline constexpr double kSmallestFontPoints = 6;
inline constexpr double kFontStepPoints = 0.5;

// The font size for a window's controls: `preferred` (the system's size) when every caption, as
// it shows (VisibleCaption), fits the room its control leaves it, less its margins, and otherwise
// the largest size below it, in half points, at which they all fit; never below
// kSmallestFontPoints.
double FittingFontSize(const FormDescription& description, double dpi, double preferred,
                       const CaptionMargins& margins, const MeasureCaption& measure);

// The banner is drawn at this size in pixels at 100%, and as many times larger as the scale.
inline constexpr PixelSize kBannerSize{260, 96};

// The size the banner is drawn at for a scale (1 at 100%).
PixelSize BannerSizeAt(double scale);

// Of pictures drawn at `scales` (in any order), the index of the smallest one that is at least
// as large as `scale` asks for, or the largest one when none is; -1 when there is none.
int ClosestPictureAtOrAbove(std::span<const double> scales, double scale);

// The scales the program's banner pictures are drawn for; each backend loads the picture for an
// index of this list in its own way.
inline constexpr std::array kBannerScales{1.0, 1.5, 2.0};

// The banner pictures (indices into kBannerScales) for a screen showing `scale` of its pixels
// for each pixel at 100%, best first: the one ClosestPictureAtOrAbove picks, then the one it
// picks of those left, and so on. The first is drawn; the others stand in, in turn, for a
// picture that cannot be loaded.
std::array<std::size_t, kBannerScales.size()> BannerPicturesFor(double scale);

}  // namespace orvane
