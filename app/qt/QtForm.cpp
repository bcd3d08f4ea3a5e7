// Windows and controls from their descriptions, with Qt Widgets.
#include "app/qt/QtForm.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetricsF>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/FormKeys.h"
#include "app/qt/FontConfigPreload.h"
#include "app/qt/QtListBox.h"
#include "app/qt/QtListOrder.h"
#include "app/qt/QtText.h"

namespace orvane {

namespace {

// The banner reads as a link: Qt gives a plain widget no role of its own.
QAccessibleInterface* BannerAccessible(const QString&, QObject* object) {
    // Qt calls each installed factory for any object that needs an accessible interface; returning
    // null for anything but a QtPictureBox leaves those objects to Qt's own interfaces.
    auto* banner = dynamic_cast<QtPictureBox*>(object);
    return banner != nullptr ? new QAccessibleWidget(banner, QAccessible::Link) : nullptr;
}

}  // namespace

// The size FittingFontSize picks is measured with copies of `base`, so the desktop's family and
// style are kept. A base font sized in pixels reports no point size, so 9 points is the starting
// size then.
QFont FormFont(const FormDescription& description, qreal dpi, QFont base) {
    constexpr qreal kFallbackPoints = 9;
    const qreal preferred = base.pointSizeF() > 0 ? base.pointSizeF() : kFallbackPoints;
    // A push button's frame and the padding the style keeps inside it; a label keeps room to
    // spare before the control beside it.
    const QStyle* style = QApplication::style();
    // For example, a style with a 1-pixel frame width and a 6-pixel button margin gives frame 2
    // and padding 6, so a button's caption is measured with 8 pixels beside it.
    const qreal frame = 2.0 * style->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const qreal padding = style->pixelMetric(QStyle::PM_ButtonMargin);
    // Scales with dpi: at kBaseDpi it is twice kCaptionSparePixels, and at twice kBaseDpi it is
    // four times that.
    const qreal labelSpare = 2 * kCaptionSparePixels * dpi / kBaseDpi;
    const CaptionMargins margins{frame + padding, frame, labelSpare, 0};
    const qreal points = FittingFontSize(
        description, dpi, preferred, margins, [&base](std::u16string_view caption, double size) {
            QFont font = base;
            font.setPointSizeF(size);
            const QFontMetricsF metrics(font);
            return TextExtent{metrics.horizontalAdvance(ToQString(caption)), metrics.height()};
        });
    base.setPointSizeF(points);
    return base;
}

Qt::WindowFlags FormWindowFlags() {
    // CustomizeWindowHint drops the platform's default decorations, so only the title and close
    // box named here are shown.
    return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
           Qt::MSWindowsFixedSizeDialogHint;
}

// The top-level widget; it hands every close request to its form, which may refuse it.
class QtForm::FormWindow : public QWidget {
  public:
    FormWindow(QtForm& form, QWidget* owner) : QWidget(owner, FormWindowFlags()), form_(form) {}

  protected:
    // Keys that no control took (FormKeys.h): Enter, Esc, and Space on the banner.
    void keyPressEvent(QKeyEvent* event) override {
        // A key held with Ctrl, Alt or Meta goes on unchanged; a plain or shifted Enter, Esc or
        // Space is reported to the form.
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
            return QWidget::keyPressEvent(event);
        }
        switch (event->key()) {
            case Qt::Key_Return:
            // Key_Enter is the keypad's Enter, which counts the same as Return.
            case Qt::Key_Enter:
                return form_.ReportKey(FormKey::Enter);
            case Qt::Key_Escape:
                return form_.ReportKey(FormKey::Escape);
            case Qt::Key_Space:
                return form_.ReportKey(FormKey::Space);
            default:
                return QWidget::keyPressEvent(event);
        }
    }

    void closeEvent(QCloseEvent* event) override {
        // Ignoring the event keeps the window open; the form's answer decides which it is.
        if (form_.OnWindowCloseEvent()) {
            event->accept();
        } else {
            event->ignore();
        }
    }

  private:
    QtForm& form_;
};

QtForm::QtForm(const FormDescription& description, FormHandler& handler, QWidget* owner, qreal dpi,
               const BannerFiles& banner)
    : description_(description), dpi_(dpi), handler_(handler) {
    // A function-local static runs its initialiser once per process, so the factory is installed
    // once however many forms are built.
    static const bool bannerFactory = [] {
        QAccessible::installFactory(&BannerAccessible);
        return true;
    }();
    (void)bannerFactory;
    auto* window = new FormWindow(*this, owner);
    window_ = window;
    window->setObjectName(QString::fromUtf8(description.name.data(),
                                            static_cast<qsizetype>(description.name.size())));
    window->setWindowTitle(ToQString(description.caption));
    // The window keeps the size the description gives at this dpi and cannot be resized.
    const PixelSize client = ClientSize(description, dpi);
    window->setFixedSize(client.width, client.height);

    // Made in keyboard order, so the focus chain starts out right before it is set explicitly.
    for (const ControlDescription* control : CreationOrder(description)) {
        // controls_ keeps this creation order, which SetTabOrderAndBuddies follows for the tab
        // chain.
        QWidget* widget = MakeControl(*control, window, dpi, banner);
        controls_.push_back({std::string(control->name), widget});
    }
    SetTabOrderAndBuddies(description);
}

QtForm::~QtForm() { delete window_.data(); }

QWidget* QtForm::MakeControl(const ControlDescription& control, QWidget* parent, qreal dpi,
                             const BannerFiles& banner) {
    QWidget* widget = nullptr;
    // The lambdas below outlive this call and capture this copy of the name by value.
    const std::string name(control.name);
    switch (control.kind) {
        case ControlKind::Label: {
            auto* label = new QLabel(ToQString(control.caption), parent);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setFocusPolicy(Qt::NoFocus);
            widget = label;
            break;
        }
        case ControlKind::TextBox:
        case ControlKind::PasswordBox: {
            auto* edit = new QLineEdit(ToQString(control.caption), parent);
            // Lifts QLineEdit's default limit of 32767 characters.
            edit->setMaxLength(std::numeric_limits<int>::max());
            if (control.kind == ControlKind::PasswordBox) {
                edit->setEchoMode(QLineEdit::Password);
                // The mask character is given through the style sheet, so it does not depend on
                // the style's default.
                edit->setStyleSheet(
                    QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
                // No input method: what is typed goes straight in, and nothing shows or keeps it.
                edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData |
                                          Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
                edit->setAttribute(Qt::WA_InputMethodEnabled, false);
            }
            widget = edit;
            break;
        }
        case ControlKind::ListBox: {
            auto* list = new QtListBox(parent);
            // selectionChanged also fires for selections made by code; listUpdating_ is set around
            // those, so only the user's changes are reported as clicks.
            QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, list,
                             [this, name] {
                                 if (!listUpdating_) ReportClick(name);
                             });
            QObject::connect(list, &QListView::doubleClicked, list, [this, name] {
                // No handler runs once the form has closed, even if the widget still delivers
                // events.
                if (closed_) return;
                // Dispatch runs the call before returning, so the reference to the lambda's own
                // copy of the name stays valid.
                Dispatch([this, &name] { handler_.DoubleClick(*this, name); });
            });
            list->onDelete = [this, name] {
                if (closed_) return;
                Dispatch([this, &name] {
                    PressKey(handler_, *this, description_, name, FormKey::Delete);
                });
            };
            list->onTyped = [this, name](char16_t character, std::int64_t milliseconds) {
                if (closed_) return;
                Dispatch([&] { handler_.ListTyped(*this, name, character, milliseconds); });
            };
            widget = list;
            break;
        }
        case ControlKind::PushButton: {
            auto* button = new QPushButton(ToQString(control.caption), parent);
            // Enter and Esc are the window's (FormKeys.h); the default button is drawn as one.
            button->setAutoDefault(false);
            // Only the button named as the description's default button is drawn as the default.
            button->setDefault(control.name == description_.defaultButton);
            QObject::connect(button, &QPushButton::clicked, button,
                             [this, name] { ReportClick(name); });
            widget = button;
            break;
        }
        case ControlKind::PictureBox: {
            auto* picture = new QtPictureBox(
                banner, dpi, [this, name] { ReportClick(name); }, parent);
            picture->setAccessibleName(ToQString(AccessibleName(description_, control)));
            widget = picture;
            break;
        }
    }
    widget->setObjectName(QString::fromStdString(name));
    const PixelRect rect = ControlRect(control, dpi);
    // Controls are placed at absolute positions with no layout, which the fixed window size keeps
    // valid.
    widget->setGeometry(rect.left, rect.top, rect.width, rect.height);
    widget->setEnabled(control.enabled);
    return widget;
}

void QtForm::SetTabOrderAndBuddies(const FormDescription& description) {
    QWidget* previous = nullptr;
    for (const NamedControl& control : controls_) {
        // Labels take no focus and are left out of the chain: for a label, text box, label, list
        // and button, Tab goes text box, list, button.
        if (control.widget->focusPolicy() == Qt::NoFocus) continue;
        if (previous != nullptr) QWidget::setTabOrder(previous, control.widget);
        previous = control.widget;
    }
    for (const ControlDescription& label : description.controls) {
        // Null unless `label` names a box; the unchecked cast to QLabel relies on BoxNamedBy
        // naming a box only for Label controls.
        const ControlDescription* named = BoxNamedBy(description, label);
        if (named == nullptr) continue;
        auto* labelWidget = static_cast<QLabel*>(Control(label.name));
        QWidget* box = Control(named->name);
        // The label's access key moves to the box.
        labelWidget->setBuddy(box);
        box->setAccessibleName(ToQString(AccessibleName(description, *named)));
    }
}

QWidget* QtForm::Window() const { return window_.data(); }

QWidget* QtForm::Control(std::string_view name) const {
    // A linear search where the first control with the name wins.
    for (const NamedControl& control : controls_) {
        if (control.name == name) return control.widget;
    }
    return nullptr;
}

QtListBox* QtForm::List(std::string_view name) const {
    // Null for a control that is not a list, so each List method then does nothing or returns its
    // empty answer.
    return dynamic_cast<QtListBox*>(Control(name));
}

std::u16string QtForm::Text(std::string_view control) {
    QWidget* widget = Control(control);
    // qobject_cast yields null for a null widget, so an unknown name, a list box or a picture box
    // gives empty text.
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return ToU16(edit->text());
    if (auto* label = qobject_cast<QLabel*>(widget)) return ToU16(label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return ToU16(button->text());
    return {};
}

void QtForm::SetText(std::string_view control, const std::u16string& text) {
    QWidget* widget = Control(control);
    // Controls of any other kind are left as they are.
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(ToQString(text));
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(ToQString(text));
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(ToQString(text));
}

void QtForm::SetEnabled(std::string_view control, bool enabled) {
    if (QWidget* widget = Control(control)) widget->setEnabled(enabled);
}

void QtForm::ListClear(std::string_view list) {
    QtListBox* widget = List(list);
    if (widget == nullptr) return;
    // Any selection change the clear causes is not reported as a click.
    listUpdating_ = true;
    widget->Clear();
    listUpdating_ = false;
}

void QtForm::ListShow(std::string_view list, const ListSource& source) {
    QtListBox* widget = List(list);
    if (widget == nullptr) return;
    // Made once, for the first list shown, and reused for every later one.
    if (!collator_) collator_.emplace();
    listUpdating_ = true;
    const ListCollator& collator = *collator_;
    // Both callbacks hold the collator by reference, which collator_ keeps alive for the form's
    // lifetime.
    widget->Show(
        source, [&collator](const ListSource& all) { return SortedForList(collator, all); },
        [&collator](std::u16string_view a, std::u16string_view b) {
            return collator.Compare(QStringView(a.data(), static_cast<qsizetype>(a.size())),
                                    QStringView(b.data(), static_cast<qsizetype>(b.size())));
        });
    listUpdating_ = false;
}

std::u16string QtForm::ListItem(std::string_view list, int index) {
    QtListBox* widget = List(list);
    return widget == nullptr ? std::u16string() : ToU16(widget->Item(index));
}

int QtForm::ListFind(std::string_view list, const std::u16string& text) {
    QtListBox* widget = List(list);
    return widget == nullptr ? -1 : widget->Find(text);
}

int QtForm::ListSelectedIndex(std::string_view list) {
    QtListBox* widget = List(list);
    return widget == nullptr ? -1 : widget->SelectedRow();
}

void QtForm::ListSelect(std::string_view list, int index) {
    QtListBox* widget = List(list);
    if (widget == nullptr) return;
    listUpdating_ = true;
    widget->SelectRow(index);
    listUpdating_ = false;
}

int QtForm::ListCount(std::string_view list) {
    QtListBox* widget = List(list);
    return widget == nullptr ? 0 : widget->Count();
}

void QtForm::Focus(std::string_view control) {
    if (QWidget* widget = Control(control)) widget->setFocus(Qt::OtherFocusReason);
}

void QtForm::ReportKey(FormKey key) {
    if (closed_) return;
    // The name stays empty when the focus is on no named control, such as the window itself.
    QWidget* focused = window_->focusWidget();
    std::string name;
    for (const NamedControl& control : controls_) {
        if (control.widget == focused) name = control.name;
    }
    Dispatch([this, &name, key] { PressKey(handler_, *this, description_, name, key); });
}

void QtForm::Close() {
    if (closed_) return;
    // While a handler runs, the window is not closed under it; Dispatch closes it when the
    // outermost handler returns.
    if (handlerDepth_ > 0) {
        closePending_ = true;
    } else {
        CloseNow();
    }
}

void QtForm::RunLoad() {
    // Going through Dispatch means a Close called from Load only takes effect once Load has
    // returned.
    Dispatch([this] { handler_.Load(*this); });
}

void QtForm::FitFont() {
    // Measuring before the preloaded fonts are ready could fit the size to a different font;
    // setting it on the window passes it on to every control.
    FontConfigPreload::AwaitLoaded();
    window_->setFont(FormFont(description_, dpi_, QApplication::font()));
    fontFitted_ = true;
}

void QtForm::ShowAndWait() {
    // A Load handler that closed the form leaves nothing to show.
    if (closed_) return;
    if (!fontFitted_) FitFont();
    const ControlDescription* first = FirstFocus(description_);
    if (QWidget* widget = first ? Control(first->name) : nullptr; widget && widget->isEnabled()) {
        widget->setFocus();
        // As on Windows, a text box that takes the first focus has its text selected, so typing
        // replaces a prefilled login.
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
    }
    window_->show();
    // A new window takes the keyboard, so its first control has the focus.
    window_->activateWindow();
    // Showing and activating can close the form; entering the loop then would block, since
    // MarkClosed found no loop to quit.
    if (closed_) return;
    QEventLoop loop;
    // loop_ is a QPointer and turns null when this loop is destroyed on return, so a later
    // MarkClosed quits nothing.
    loop_ = &loop;
    loop.exec();
}

bool QtForm::RequestClose(CloseReason reason) {
    if (closed_) return true;
    if (!AllowClose(reason)) return false;
    CloseNow();
    return true;
}

template <class Call>
void QtForm::Dispatch(Call call) {
    // The depth counts nested handlers. Example: a Click handler calls Close at depth 1, which
    // only sets closePending_; back at depth 0 the window closes here, unless it was closed
    // meanwhile.
    ++handlerDepth_;
    call();
    --handlerDepth_;
    if (handlerDepth_ == 0 && closePending_) {
        closePending_ = false;
        if (!closed_) CloseNow();
    }
}

void QtForm::ReportClick(const std::string& control) {
    if (closed_) return;
    Dispatch([this, &control] { handler_.Click(*this, control); });
}

bool QtForm::AllowClose(CloseReason reason) {
    // Raising the depth makes a Close called inside QueryClose a pending request rather than an
    // immediate close.
    ++handlerDepth_;
    const bool allow = handler_.QueryClose(*this, reason);
    --handlerDepth_;
    // A Close asked for by the handler itself wins over its answer.
    const bool closeAsked = closePending_;
    closePending_ = false;
    // Example: QueryClose returns false but calls Close itself, so the answer here is true.
    return allow || closeAsked;
}

bool QtForm::OnWindowCloseEvent() {
    if (closed_) return true;
    // A close started by CloseNow was already decided, so the handler is not asked a second time.
    if (!closingByCode_) {
        // While the session manager closes windows, the user is logging off or shutting down.
        const CloseReason reason =
            qApp->isSavingSession() ? CloseReason::SessionEnding : CloseReason::UserCommand;
        if (!AllowClose(reason)) return false;
    }
    MarkClosed();
    return true;
}

void QtForm::CloseNow() {
    // close() delivers the close event before returning; closingByCode_ makes OnWindowCloseEvent
    // accept it without asking the handler.
    closingByCode_ = true;
    window_->close();
    closingByCode_ = false;
    // Marking closed here as well makes the form count as closed even if no close event arrived.
    MarkClosed();
}

void QtForm::MarkClosed() {
    closed_ = true;
    // Quitting the loop makes ShowAndWait return.
    if (loop_) loop_->quit();
}

}  // namespace orvane
