// A window built with Qt Widgets from a FormDescription, and the Form its handlers work on.
#pragma once

#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/FormDescription.h"
#include "app/FormLayout.h"
#include "app/Toolkit.h"
#include "app/qt/QtListBox.h"
#include "app/qt/QtListOrder.h"
#include "app/qt/QtPictureBox.h"

class QEventLoop;

namespace orvane {

// A fixed border with a title and a close box; no minimise or maximise box.
Qt::WindowFlags FormWindowFlags();

// The font a form's controls use: `base`, the desktop's font, at the size FittingFontSize
// chooses for it, measured with this style's margins.
QFont FormFont(const FormDescription& description, qreal dpi, QFont base);

class QtForm final : public Form {
  public:
    // Builds the window and its controls, hidden. The window's object name is the form's name
    // and each control's object name is its own. `owner`, which may be null, becomes the
    // window's parent, so the window stays above it; lengths are converted at `dpi`. The font
    // is fitted later, by FitFont.
    QtForm(const FormDescription& description, FormHandler& handler, QWidget* owner, qreal dpi,
           const BannerFiles& banner);
    ~QtForm() override;

    QtForm(const QtForm&) = delete;
    QtForm& operator=(const QtForm&) = delete;

    std::u16string Text(std::string_view control) override;
    void SetText(std::string_view control, const std::u16string& text) override;
    void SetEnabled(std::string_view control, bool enabled) override;
    void ListClear(std::string_view list) override;
    void ListShow(std::string_view list, const ListSource& source) override;
    int ListCount(std::string_view list) override;
    std::u16string ListItem(std::string_view list, int index) override;
    int ListFind(std::string_view list, const std::u16string& text) override;
    int ListSelectedIndex(std::string_view list) override;
    void ListSelect(std::string_view list, int index) override;
    void Close() override;
    void Focus(std::string_view control) override;

    QWidget* Window() const;
    // Null for a name the form does not have. Public so that the tests reach each widget by name.
    QWidget* Control(std::string_view name) const;

    // Runs the Load handler; a Close it asks for takes effect once it has returned.
    void RunLoad();

    // Gives the window, and so its controls, FormFont. ShowAndWait does it if nothing has: after
    // Load, so that a start reads the store and fills the list while the fonts load beside it
    // (FontConfigPreload). Nothing a Load handler does depends on the font.
    void FitFont();

    // Shows the window with its first focus (FirstFocus) on, and handles events
    // until the window has closed. Returns at once if it closed before being shown.
    void ShowAndWait();

    bool IsClosed() const { return closed_; }

    // A close that the handler is asked about first, with `reason`; returns whether the window
    // closed. A user's close box reaches the handler the same way, through the window itself.
    bool RequestClose(CloseReason reason);

  private:
    class FormWindow;
    struct NamedControl {
        std::string name;
        QWidget* widget;
    };

    QWidget* MakeControl(const ControlDescription& control, QWidget* parent, qreal dpi,
                         const BannerFiles& banner);
    void SetTabOrderAndBuddies(const FormDescription& description);
    QtListBox* List(std::string_view name) const;

    // Runs a handler; a Close asked for meanwhile is carried out when the outermost one returns.
    template <class Call>
    void Dispatch(Call call);
    void ReportClick(const std::string& control);
    // A key no control took, for the control that has the focus.
    void ReportKey(FormKey key);
    bool AllowClose(CloseReason reason);
    bool OnWindowCloseEvent();
    void CloseNow();
    void MarkClosed();

    const FormDescription& description_;
    qreal dpi_;
    FormHandler& handler_;
    QPointer<QWidget> window_;
    std::vector<NamedControl> controls_;
    std::optional<ListCollator> collator_;  // opened for the first list filled
    QPointer<QEventLoop> loop_;
    int handlerDepth_ = 0;
    bool closePending_ = false;
    bool closingByCode_ = false;
    bool closed_ = false;
    bool fontFitted_ = false;
    bool listUpdating_ = false;  // selection changes made by code are not the user's clicks
};

}  // namespace orvane
