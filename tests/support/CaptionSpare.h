// How much room a caption has beside it, from the rectangles a toolkit really gave the controls:
// the part of its control that no other control covers, on the lines the caption is drawn on.
#pragma once

#include <algorithm>
#include <vector>

namespace orvane::test {

// Pixels; right and bottom are the first ones outside.
struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// The room on either side of a caption drawn over [textLeft, textRight).
struct Spare {
    double left = 0, right = 0;
};

// Where a toolkit puts a caption across its control.
enum class CaptionAlignment { Left, Centre, Right };

// The stretch of `control` between `textTop` and `textBottom` that none of `others` covers,
// around the caption drawn over [textLeft, textRight), and what it leaves on each side. A side
// goes negative where another control covers part of the caption.
inline Spare SpareBeside(const Box& control, double textTop, double textBottom, double textLeft,
                         double textRight, const std::vector<Box>& others) {
    double left = control.left;
    double right = control.right;
    const double middle = (textLeft + textRight) / 2;
    for (const Box& other : others) {
        const bool onTheLines = other.top < textBottom && textTop < other.bottom;
        const bool across = other.left < control.right && control.left < other.right;
        if (!onTheLines || !across) continue;
        if (other.right <= middle) {
            left = std::max(left, other.right);
        } else if (other.left > middle) {
            right = std::min(right, other.left);
        } else {
            return {other.left - textRight, other.left - textRight};  // over the caption itself
        }
    }
    return {textLeft - left, right - textRight};
}

// Whether a caption has `spare` pixels of room on each side. A caption set against one side of
// its control can have no room there, so that side's share lies on the other one; a centred
// caption needs its share on both.
inline bool HasRoomToSpare(const Spare& room, CaptionAlignment alignment, double spare) {
    switch (alignment) {
        case CaptionAlignment::Left:
            return room.left >= 0 && room.right >= 2 * spare;
        case CaptionAlignment::Right:
            return room.right >= 0 && room.left >= 2 * spare;
        case CaptionAlignment::Centre:
            return room.left >= spare && room.right >= spare;
    }
    return false;
}

}  // namespace orvane::test
