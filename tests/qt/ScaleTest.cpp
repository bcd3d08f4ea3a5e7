// The Linux program's windows at a display scale (QT_SCALE_FACTOR, set for each run): controls
// at their twips, every caption fitting its control in the font it is drawn with, and the
// banner covering its box from a picture at least as fine as the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/FormDescription.h"
#include "app/qt/QtForm.h"
#include "app/qt/QtPictureBox.h"
#include "app/qt/QtToolkit.h"
#include "tests/qt/QtTestApplication.h"

namespace orvane {
namespace {

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new test::QtTestApplication("qt_scale_tests"));

// Checks a window while its Load runs, then closes it.
class CheckingHandler : public FormHandler {
  public:
    explicit CheckingHandler(std::function<void(QtForm&)> check) : check_(std::move(check)) {}
    void Load(Form& form) override {
        check_(static_cast<QtForm&>(form));
        form.Close();
    }
    void Click(Form&, std::string_view) override {}
    bool QueryClose(Form&, CloseReason) override { return true; }

  private:
    std::function<void(QtForm&)> check_;
};

int At(int twips, qreal dpi) { return static_cast<int>(std::lround(twips * dpi / 1440.0)); }

void ExpectLaidOut(QtForm& form, const FormDescription& description) {
    const qreal dpi = form.Window()->screen()->logicalDotsPerInch();
    const qreal ratio = form.Window()->devicePixelRatioF();
    SCOPED_TRACE(std::string(description.name) + " at " + std::to_string(dpi) + " DPI, ratio " +
                 std::to_string(ratio));
    EXPECT_NEAR(form.Window()->width(), At(description.clientWidth, dpi), 1);
    EXPECT_NEAR(form.Window()->height(), At(description.clientHeight, dpi), 1);

    for (const ControlDescription& control : description.controls) {
        SCOPED_TRACE(std::string(control.name));
        const QWidget* widget = form.Control(control.name);
        ASSERT_NE(widget, nullptr);
        const QRect box = widget->geometry();
        EXPECT_NEAR(box.left(), At(control.left, dpi), 1);
        EXPECT_NEAR(box.top(), At(control.top, dpi), 1);
        EXPECT_NEAR(box.x() + box.width(), At(control.left + control.width, dpi), 1);
        EXPECT_NEAR(box.y() + box.height(), At(control.top + control.height, dpi), 1);

        if (const auto* picture = dynamic_cast<const QtPictureBox*>(widget)) {
            const QSize drawn = picture->DrawnSize();
            EXPECT_GE(drawn.width(), box.width()) << "the banner covers its box";
            EXPECT_GE(drawn.height(), box.height()) << "the banner covers its box";
            // Never enlarged on the screen: at least one picture pixel to each device pixel.
            const QPixmap chosen = picture->ChosenPicture();
            EXPECT_GE(chosen.width(), std::floor(drawn.width() * ratio));
            EXPECT_GE(chosen.height(), std::floor(drawn.height() * ratio));
            continue;
        }
        if (control.caption.empty()) continue;
        QString text;
        qreal margin = 0;
        if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
            text = button->text();
            margin = 2 * widget->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            text = label->text();
        }
        // A caption may run only up to the first control beside it on its row.
        int right = box.x() + box.width();
        for (const ControlDescription& other : description.controls) {
            const QRect next = form.Control(other.name)->geometry();
            if (&other != &control && next.top() < box.y() + box.height() &&
                box.y() < next.y() + next.height() && next.x() > box.x() && next.x() < right) {
                right = next.x();
            }
        }
        const QFontMetricsF metrics(widget->font());
        EXPECT_LE(metrics.horizontalAdvance(text) + margin, right - box.x()) << text.toStdString();
        EXPECT_LE(metrics.height(), box.height()) << text.toStdString();
        EXPECT_GE(widget->font().pointSizeF(), 6) << "still readable";
    }
}

TEST(QtScaleTest, BothWindowsTakeTheirTwipsAndEveryCaptionFits) {
    const double factor =
        std::getenv("QT_SCALE_FACTOR") ? std::atof(std::getenv("QT_SCALE_FACTOR")) : 1;
    ASSERT_NEAR(qApp->devicePixelRatio(), factor, 0.01) << "QT_SCALE_FACTOR was not taken";

    QtToolkit toolkit;
    int checked = 0;
    CheckingHandler dialog([&](QtForm& form) {
        ExpectLaidOut(form, frmLoginDescription());
        ++checked;
    });
    CheckingHandler main([&](QtForm& form) {
        ExpectLaidOut(form, frmMainDescription());
        ++checked;
        toolkit.ShowModal(frmLoginDescription(), dialog, form);
    });
    toolkit.RunMainForm(frmMainDescription(), main);
    EXPECT_EQ(checked, 2);
}

}  // namespace
}  // namespace orvane
