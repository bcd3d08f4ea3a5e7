// The layout rule both toolkits follow: pixels from twips, the dialog's place, the keyboard
// order, the font size at which every caption fits, and the banner picture for a scale.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/FormLayout.h"
#include "tests/app/ControlNamed.h"

namespace orvane {
namespace {

using test::ControlNamed;

constexpr std::array kDpis{96, 120, 144, 192};

TEST(FormLayoutTest, ControlsTakeTheirTwipsAtEveryDpi) {
    struct Case {
        const FormDescription& form;
        std::string_view control;
        int dpi;
        PixelRect pixels;
    };
    const Case cases[] = {
        {frmMainDescription(), "Picture1", 96, {8, 0, 257, 89}},
        {frmMainDescription(), "Picture1", 120, {10, 0, 321, 111}},
        {frmMainDescription(), "Picture1", 144, {12, 0, 386, 134}},  // 397.5 and 133.5 round up
        {frmMainDescription(), "Picture1", 192, {16, 0, 514, 178}},
        {frmMainDescription(), "Command1", 120, {250, 380, 81, 31}},
        {frmLoginDescription(), "Label3", 144, {12, 84, 158, 26}},
        {frmLoginDescription(), "txtpass2", 192, {204, 112, 230, 38}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ControlRect(ControlNamed(c.form, c.control), c.dpi), c.pixels)
            << c.control << " at " << c.dpi;
    }
    EXPECT_EQ(ClientSize(frmMainDescription(), 96), (PixelSize{273, 372}));
    EXPECT_EQ(ClientSize(frmLoginDescription(), 144), (PixelSize{497, 125}));
}

TEST(FormLayoutTest, TheDialogIsCentredOverItsOwnerAndKeptInsideTheWorkArea) {
    const PixelRect area{0, 0, 1000, 700};
    const PixelSize dialog{300, 100};
    struct Case {
        const char* name;
        PixelRect owner;
        PixelRect placed;
    };
    const Case cases[] = {
        {"centred", {100, 100, 400, 500}, {150, 300, 300, 100}},
        {"past the right and bottom", {850, 650, 200, 100}, {700, 600, 300, 100}},
        {"past the left and top", {-200, -80, 100, 60}, {0, 0, 300, 100}},
        {"odd difference rounds to the left", {0, 0, 301, 101}, {0, 0, 300, 100}},
    };
    for (const Case& c : cases) EXPECT_EQ(CentredOver(c.owner, dialog, area), c.placed) << c.name;

    const PixelRect offset{-1920, 40, 1920, 1000};  // a monitor left of the primary one
    EXPECT_EQ(CentredOver({-1000, 100, 200, 200}, dialog, offset),
              (PixelRect{-1050, 150, 300, 100}));
    EXPECT_EQ(CentredOver({0, 0, 100, 100}, {1200, 800}, area), (PixelRect{0, 0, 1200, 800}))
        << "too large: its top-left corner stays on the screen";
}

TEST(FormLayoutTest, ControlsAreMadeInKeyboardOrderWithEachLabelBeforeItsBox) {
    struct Case {
        const FormDescription& form;
        std::vector<std::string_view> order;
    };
    const Case cases[] = {
        {frmMainDescription(),
         {"Picture1", "Label1", "lst", "cmdAdd", "cmdModify", "cmdDelete", "cmdSave", "cmdCancel",
          "Command1"}},
        {frmLoginDescription(),
         {"Label1", "txtuser", "Label2", "txtpass", "Label3", "txtpass2", "Command1", "Command2"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string_view> order;
        for (const ControlDescription* control : CreationOrder(c.form)) {
            order.push_back(control->name);
        }
        EXPECT_EQ(order, c.order) << c.form.name;
    }
}

TEST(FormLayoutTest, ACaptionHasTheRoomNoOtherControlCovers) {
    struct Case {
        const FormDescription& form;
        std::string_view control;
        int twips;
    };
    const Case cases[] = {
        {frmLoginDescription(), "Label3", 1410},  // its box starts at 1530
        {frmLoginDescription(), "Label1", 975},
        {frmMainDescription(), "Label1", 2775},
        {frmMainDescription(), "Command1", 975},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CaptionRoom(c.form, ControlNamed(c.form, c.control)), c.twips) << c.control;
    }
}

// A font whose characters are all as wide as 60% of its height, like a wide sans serif.
TextExtent WideFont(std::u16string_view caption, double points, double dpi) {
    const double height = points * dpi / 72;
    return {static_cast<double>(caption.size()) * height * 0.6, height * 1.2};
}

TEST(FormLayoutTest, TheFontIsTheLargestSizeUpToTheSystemsAtWhichEveryCaptionFits) {
    // With the wide font a character takes 0.8 pixels per point at 100%, and as many more as
    // the scale; buttons keep 8 pixels (at 100%) of their width for margins. The caption that
    // leaves the least room decides, and the size is the largest half point under its limit:
    //   main window: "USB Export", 10 characters in 975 twips less the margins: 65 - 8 pixels
    //     at 96 DPI, 8 points take 64 pixels, 7 points 56 (81 - 10, 98 - 12 and 130 - 16 at
    //     120, 144 and 192 DPI: 7.1, 7.17 and 7.125 points at most);
    //     "Following accounts are stored:" (30 characters in 2775 twips) would allow 7.7.
    //   dialog: "Retype Password:", 16 characters in the 1410 twips before its box: 94 pixels
    //     at 96 DPI, 7.34 points at most (118, 141 and 188 pixels: 7.375, 7.34 and 7.34).
    struct Case {
        const FormDescription& form;
        int dpi;
        double points;
    };
    const Case cases[] = {
        {frmMainDescription(), 96, 7},   {frmMainDescription(), 120, 7},
        {frmMainDescription(), 144, 7},  {frmMainDescription(), 192, 7},
        {frmLoginDescription(), 96, 7},  {frmLoginDescription(), 120, 7},
        {frmLoginDescription(), 144, 7}, {frmLoginDescription(), 192, 7},
    };
    for (const Case& c : cases) {
        const double scale = c.dpi / 96.0;
        const CaptionMargins margins{8 * scale, 4 * scale, 0, 0};
        const auto measure = [&c](std::u16string_view caption, double points) {
            return WideFont(caption, points, c.dpi);
        };
        EXPECT_EQ(FittingFontSize(c.form, c.dpi, 12, margins, measure), c.points)
            << c.form.name << " at " << c.dpi;
    }
    // Without the button margins the main window's label decides: 7.5 points.
    EXPECT_EQ(FittingFontSize(frmMainDescription(), 96, 12, {},
                              [](std::u16string_view caption, double points) {
                                  return WideFont(caption, points, 96);
                              }),
              7.5);

    const auto narrow = [](std::u16string_view caption, double points) {
        return TextExtent{static_cast<double>(caption.size()) * points * 0.1, points};
    };
    EXPECT_EQ(FittingFontSize(frmLoginDescription(), 96, 9, {}, narrow), 9)
        << "the system's size when it fits";
    EXPECT_EQ(FittingFontSize(frmLoginDescription(), 96, 8.7, {}, narrow), 8.7);
    const auto huge = [](std::u16string_view, double) { return TextExtent{1e6, 1e6}; };
    EXPECT_EQ(FittingFontSize(frmLoginDescription(), 96, 9, {}, huge), kSmallestFontPoints);

    // A label's height counts too: 255 twips, 17 pixels at 96 DPI.
    const auto tall = [](std::u16string_view, double points) {
        return TextExtent{1, points * 2.5};
    };
    EXPECT_EQ(FittingFontSize(frmLoginDescription(), 96, 9, {}, tall), 6.5);
    // So do the margins: "OK" alone, 2 pixels wide, in an 89-pixel button.
    const auto okOnly = [](std::u16string_view caption, double points) {
        return TextExtent{caption == u"OK" ? points * 10 : 1, 1};
    };
    EXPECT_EQ(FittingFontSize(frmLoginDescription(), 96, 9, {0, 0, 0, 0}, okOnly), 8.5);
    EXPECT_EQ(FittingFontSize(frmLoginDescription(), 96, 9, {19, 0, 0, 0}, okOnly), 7);
}

TEST(FormLayoutTest, TheClosestBannerAtOrAboveTheScaleCoversItsBox) {
    const std::array scales{1.0, 1.5, 2.0};
    struct Case {
        double scale;
        int picture;
    };
    for (const Case c : {Case{0.5, 0}, Case{1, 0}, Case{1.25, 1}, Case{1.5, 1}, Case{1.75, 2},
                         Case{2, 2}, Case{3, 2}}) {
        EXPECT_EQ(ClosestPictureAtOrAbove(scales, c.scale), c.picture) << c.scale;
    }
    const std::array unordered{2.0, 1.0, 1.5};
    EXPECT_EQ(ClosestPictureAtOrAbove(unordered, 1.2), 2);
    EXPECT_EQ(ClosestPictureAtOrAbove(unordered, 2.5), 0);
    EXPECT_EQ(ClosestPictureAtOrAbove({}, 1), -1);

    // The program's pictures, best first: the rest stand in for one that cannot be loaded.
    using Order = std::array<std::size_t, kBannerScales.size()>;
    ASSERT_EQ(kBannerScales, scales);
    struct Preference {
        double scale;
        Order pictures;
    };
    for (const Preference& c :
         {Preference{0.5, {0, 1, 2}}, Preference{1, {0, 1, 2}}, Preference{1.25, {1, 2, 0}},
          Preference{1.5, {1, 2, 0}}, Preference{1.75, {2, 1, 0}}, Preference{3, {2, 1, 0}}}) {
        EXPECT_EQ(BannerPicturesFor(c.scale), c.pictures) << c.scale;
    }

    EXPECT_EQ(BannerSizeAt(1), kBannerSize) << "unchanged at 100%";
    const ControlDescription& box = ControlNamed(frmMainDescription(), "Picture1");
    for (const int dpi : kDpis) {
        const PixelRect rect = ControlRect(box, dpi);
        const PixelSize banner = BannerSizeAt(dpi / 96.0);
        EXPECT_GE(banner.width, rect.width) << dpi;
        EXPECT_GE(banner.height, rect.height) << dpi;
    }
}

}  // namespace
}  // namespace orvane
