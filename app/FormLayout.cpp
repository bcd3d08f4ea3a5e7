// How a described window is laid out at a given scale.
#include "app/FormLayout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace orvane {

// 15 twips make a pixel at 96 dpi; at 120 dpi 1725 twips is 143.75 and rounds to 144, halves
// rounding away from zero.
int TwipsToPixels(int twips, double dpi) {
    return static_cast<int>(std::lround(twips * dpi / kTwipsPerInch));
}

// At 120 dpi txtuser's left edge 1530 becomes 128 and its right edge 3255 becomes 271, so its
// width is 143 where converting 1725 alone would give 144.
PixelRect ControlRect(const ControlDescription& control, double dpi) {
    const int left = TwipsToPixels(control.left, dpi);
    const int top = TwipsToPixels(control.top, dpi);
    return {left, top, TwipsToPixels(control.left + control.width, dpi) - left,
            TwipsToPixels(control.top + control.height, dpi) - top};
}

PixelSize ClientSize(const FormDescription& description, double dpi) {
    return {TwipsToPixels(description.clientWidth, dpi),
            TwipsToPixels(description.clientHeight, dpi)};
}

PixelRect CentredOver(const PixelRect& owner, PixelSize size, const PixelRect& workArea) {
    const auto place = [](int ownerStart, int ownerLength, int length, int areaStart,
                          int areaLength) {
        // The upper bound goes first, so a window larger than the area starts at the area's start.
        // Owner at 100 and 400 wide, window 200 wide: centred at 200, moved to 50 in an area from
        // 0, 250 wide.
        const int centred = ownerStart + (ownerLength - length) / 2;
        return std::max(areaStart, std::min(centred, areaStart + areaLength - length));
    };
    return {place(owner.left, owner.width, size.width, workArea.left, workArea.width),
            place(owner.top, owner.height, size.height, workArea.top, workArea.height), size.width,
            size.height};
}

std::vector<const ControlDescription*> CreationOrder(const FormDescription& description) {
    std::vector<const ControlDescription*> order;
    std::vector<const ControlDescription*> labels;
    for (const ControlDescription& control : description.controls) {
        (control.kind == ControlKind::Label ? labels : order).push_back(&control);
    }
    const auto byTabIndex = [](const ControlDescription* a, const ControlDescription* b) {
        return a->tabIndex < b->tabIndex;
    };
    std::stable_sort(order.begin(), order.end(), byTabIndex);
    std::stable_sort(labels.begin(), labels.end(), byTabIndex);
    // Labels go in by tab order, each place searched afresh since inserts shift the rest; a label
    // naming no box goes before the first later control, or at the end. Label1 lands between
    // Picture1 and lst.
    for (const ControlDescription* label : labels) {
        const ControlDescription* named = BoxNamedBy(description, *label);
        const auto place =
            named ? std::find(order.begin(), order.end(), named)
                  : std::find_if(order.begin(), order.end(), [&](const ControlDescription* c) {
                        return c->tabIndex > label->tabIndex;
                    });
        order.insert(place, label);
    }
    return order;
}

// Controls are met in CreationOrder, so labels are skipped and the main window's list wins over
// the banner before it; nullptr when no control takes focus.
const ControlDescription* FirstFocus(const FormDescription& description) {
    const ControlDescription* first = nullptr;
    for (const ControlDescription* control : CreationOrder(description)) {
        switch (control->kind) {
            case ControlKind::TextBox:
            case ControlKind::PasswordBox:
            case ControlKind::ListBox:
                return control;
            case ControlKind::Label:
                break;
            case ControlKind::PushButton:
            case ControlKind::PictureBox:
                if (!first) first = control;
                break;
        }
    }
    return first;
}

// Another control narrows the room only if its rows overlap (touching edges don't count) and it
// starts inside the span: "Retype Password:" would end at 1695 twips, but txtpass2 starts at 1530,
// leaving 1410.
int CaptionRoom(const FormDescription& description, const ControlDescription& control) {
    int right = control.left + control.width;
    for (const ControlDescription& other : description.controls) {
        if (&other == &control) continue;
        const bool sameRow =
            other.top < control.top + control.height && control.top < other.top + other.height;
        if (sameRow && other.left > control.left && other.left < right) right = other.left;
    }
    return right - control.left;
}

double FittingFontSize(const FormDescription& description, double dpi, double preferred,
                       const CaptionMargins& margins, const MeasureCaption& measure) {
    const auto fits = [&](double points) {
        for (const ControlDescription& control : description.controls) {
            // The banner's caption is only its name for screen readers.
            if (control.caption.empty() || control.kind == ControlKind::PictureBox) continue;
            const bool button = control.kind == ControlKind::PushButton;
            const double width = TwipsToPixels(CaptionRoom(description, control), dpi) -
                                 (button ? margins.buttonWidth : margins.labelWidth);
            const double height = ControlRect(control, dpi).height -
                                  (button ? margins.buttonHeight : margins.labelHeight);
            const TextExtent extent = measure(VisibleCaption(control.caption), points);
            if (extent.width > width || extent.height > height) return false;
        }
        return true;
    };
    // Written as a negation so that a NaN preferred size also yields the smallest size.
    if (!(preferred > kSmallestFontPoints)) return kSmallestFontPoints;
    if (fits(preferred)) return preferred;
    // Below the preferred size, whole half points.
    double points = std::ceil(preferred / kFontStepPoints) * kFontStepPoints - kFontStepPoints;
    for (; points > kSmallestFontPoints; points -= kFontStepPoints) {
        if (fits(points)) return points;
    }
    return kSmallestFontPoints;
}

// Scale 1.5 gives 390 x 144.
PixelSize BannerSizeAt(double scale) {
    return {static_cast<int>(std::lround(kBannerSize.width * scale)),
            static_cast<int>(std::lround(kBannerSize.height * scale))};
}

namespace {

// Whether a picture made for scale `a` serves `scale` better than one made for `b`: a picture
// large enough beats one too small; among those large enough the smaller wins, among those too
// small the larger.
bool ServesBetter(double a, double b, double scale) {
    const bool aFits = a >= scale;
    // When exactly one picture is large enough, it wins: for scale 1.25, 1.5 beats 1.0.
    if (aFits != (b >= scale)) return aFits;
    return aFits ? a < b : a > b;
}

}  // namespace

int ClosestPictureAtOrAbove(std::span<const double> scales, double scale) {
    if (scales.empty()) return -1;
    // ServesBetter acts as the less-than, so the minimum is the picture nothing serves better;
    // equal scales leave the first index. For {1, 1.5, 2}: 1.25 gives 1, 3 gives 2, 0.5 gives 0.
    const auto best = std::min_element(scales.begin(), scales.end(), [scale](double a, double b) {
        return ServesBetter(a, b, scale);
    });
    return static_cast<int>(best - scales.begin());
}

std::array<std::size_t, kBannerScales.size()> BannerPicturesFor(double scale) {
    std::array<std::size_t, kBannerScales.size()> order{};
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The stable sort puts the large-enough pictures first, smallest first, then the rest largest
    // first: 1.25 gives {1, 2, 0}, 2.5 gives {2, 1, 0}.
    std::stable_sort(order.begin(), order.end(), [scale](std::size_t a, std::size_t b) {
        return ServesBetter(kBannerScales[a], kBannerScales[b], scale);
    });
    return order;
}

}  // namespace orvane
