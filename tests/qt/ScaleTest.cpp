// The Linux program's windows at a display scale (QT_SCALE_FACTOR, set for each run): controls
// at their twips, every caption fitting its control with room to spare in the font it is drawn
// with, and the banner covering its box from a picture at least as fine as the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/FormDescription.h"
#include "app/qt/QtForm.h"
#include "app/qt/QtPictureBox.h"
#include "app/qt/QtText.h"
#include "app/qt/QtToolkit.h"
#include "tests/qt/QtTestApplication.h"
#include "tests/support/CaptionSpare.h"

namespace orvane {
namespace {

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new test::QtTestApplication("qt_scale_tests"));

// Checks a window as it is on the screen, once it has shown, then closes it.
class CheckingHandler : public FormHandler {
  public:
    explicit CheckingHandler(std::function<void(QtForm&)> check) : check_(std::move(check)) {}
    void Load(Form& form) override {
        QTimer::singleShot(0, qApp, [this, &form] {
            check_(static_cast<QtForm&>(form));
            form.Close();
        });
    }
    void Click(Form&, std::string_view) override {}
    bool QueryClose(Form&, CloseReason) override { return true; }

  private:
    std::function<void(QtForm&)> check_;
};

int At(int twips, qreal dpi) { return static_cast<int>(std::lround(twips * dpi / 1440.0)); }

test::Box ToBox(const QRectF& rect) {
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

test::CaptionAlignment AlignmentOf(Qt::Alignment alignment) {
    if (alignment & Qt::AlignHCenter) return test::CaptionAlignment::Centre;
    if (alignment & Qt::AlignRight) return test::CaptionAlignment::Right;
    return test::CaptionAlignment::Left;
}

// A caption, measured in the font its widget draws it in, has two pixels to spare at 100% on each
// side of it in the part of its control that no other control covers; a button's caption has
// them inside the frame the style draws around it. Lengths are in device pixels.
void ExpectCaptionRoom(QtForm& form, const FormDescription& description,
                       const ControlDescription& control) {
    const QWidget* widget = form.Control(control.name);
    const qreal ratio = widget->devicePixelRatioF();
    const qreal dpi = widget->screen()->logicalDotsPerInch();
    const QFontMetricsF metrics(widget->font());
    const QRectF box = QRectF(widget->geometry());
    QString text;
    QRectF face = box;
    Qt::Alignment alignment = Qt::AlignCenter;
    qreal frame = 0;
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        text = ToQString(VisibleCaption(button->text().toStdU16String()));
        frame = widget->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        text = ToQString(VisibleCaption(label->text().toStdU16String()));
        const int inset = label->margin() + std::max(label->indent(), 0);
        face = QRectF(label->contentsRect().translated(box.topLeft().toPoint()))
                   .adjusted(inset, inset, -inset, -inset);
        alignment = label->alignment();
    }
    const qreal width = metrics.horizontalAdvance(text);
    const qreal height = metrics.height();
    qreal textLeft = face.left();
    if (alignment & Qt::AlignHCenter) textLeft = face.left() + (face.width() - width) / 2;
    if (alignment & Qt::AlignRight) textLeft = face.right() - width;
    qreal textTop = face.top();
    if (alignment & Qt::AlignVCenter) textTop = face.top() + (face.height() - height) / 2;

    std::vector<test::Box> others;
    for (const ControlDescription& other : description.controls) {
        if (&other != &control) others.push_back(ToBox(form.Control(other.name)->geometry()));
    }
    const test::Spare logical = test::SpareBeside(ToBox(box), textTop, textTop + height, textLeft,
                                                  textLeft + width, others);
    const test::Spare room{logical.left * ratio, logical.right * ratio};
    const qreal spare = (2 * dpi / 96 + frame) * ratio;
    EXPECT_TRUE(test::HasRoomToSpare(room, AlignmentOf(alignment), spare))
        << text.toStdString() << ": " << width * ratio << " px wide in a control "
        << box.width() * ratio << " px wide leaves " << room.left << " px at its left and "
        << room.right << " px at its right; " << spare << " px a side wanted";
    EXPECT_LE(height, box.height()) << text.toStdString();
}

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
        ExpectCaptionRoom(form, description, control);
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
