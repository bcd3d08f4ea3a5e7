// The forms toolkit on Qt Widgets.
#include "app/qt/QtToolkit.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QSessionManager>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/FormLayout.h"
#include "app/qt/FontConfigPreload.h"
#include "app/qt/QtArt.h"
#include "app/qt/QtForm.h"
#include "app/qt/QtText.h"
#include "platform/Utf8.h"

namespace orvane {

namespace {

QScreen* ScreenOf(QWidget* window) {
    QScreen* screen = window != nullptr ? window->screen() : nullptr;
    return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

qreal LogicalDpi(QScreen* screen) { return screen != nullptr ? screen->logicalDotsPerInch() : 96; }

PixelRect Pixels(const QRect& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

// Places `window` so that its frame is centred over `owner`'s frame, on the owner's screen.
void CentreOver(QWidget* window, QWidget* owner) {
    if (owner == nullptr) return;
    const QRect ownerFrame = owner->frameGeometry();
    const QRect ownerClient = owner->geometry();
    // Before it is first shown the window has no frame of its own: assume one like the owner's.
    const QMargins frame(
        ownerClient.left() - ownerFrame.left(), ownerClient.top() - ownerFrame.top(),
        ownerFrame.right() - ownerClient.right(), ownerFrame.bottom() - ownerClient.bottom());
    const QSize size = window->size().grownBy(frame);
    const QScreen* screen = ScreenOf(owner);
    // Without a screen, anywhere is inside.
    const PixelRect area = screen != nullptr
                               ? Pixels(screen->availableGeometry())
                               : PixelRect{INT_MIN / 2, INT_MIN / 2, INT_MAX, INT_MAX};
    const PixelRect placed = CentredOver(Pixels(ownerFrame), {size.width(), size.height()}, area);
    window->move(placed.left, placed.top);
}

// When a modal window closes, the window it belonged to takes the keyboard back, as on Windows;
// most window managers do the same, but not all of them, and not the offscreen platform.
void ReturnKeyboardTo(QWidget* owner) {
    if (owner != nullptr && owner->isVisible()) owner->activateWindow();
}

QIcon ProgramIcon() {
    // X11 sends the window manager every size of the icon as the window is made, before the
    // first paint: there the files are read beside the window's own making. Elsewhere (Wayland,
    // offscreen) nothing asks for the icon before it is drawn.
    const ArtReading reading = QGuiApplication::platformName() == QStringLiteral("xcb")
                                   ? ArtReading::OnASecondThread
                                   : ArtReading::WhenFirstAsked;
    return DeferredIcon(QStringLiteral(":/orvane/orvane-%1.png"), {ORVANE_ICON_SIZES}, reading);
}

// A Yes/No box has no answer for Esc: it would stand for No and silently throw the changes away.
class IgnoreEscape : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel)) {
            event->accept();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

QtToolkit::QtToolkit(ProcessEnder ender)
    : ender_(ender),
      // Read when the banner is first drawn, and only the one it is drawn from.
      banner_(ProgramBannerFiles()) {
    QGuiApplication::setWindowIcon(ProgramIcon());
    sessionConnection_ = QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp,
                                          [this](QSessionManager& manager) {
                                              // A settings tool has nothing to bring back at the
                                              // next log-in.
                                              manager.setRestartHint(QSessionManager::RestartNever);
                                              if (!CloseForSessionEnd()) manager.cancel();
                                          });
}

QtToolkit::~QtToolkit() {
    QObject::disconnect(sessionConnection_);
    // The toolkit goes before the application, whose font database must find the preload done.
    FontConfigPreload::AwaitLoaded();
}

int QtToolkit::RunMainForm(const FormDescription& description, FormHandler& handler) {
    QtForm form(description, handler, nullptr, LogicalDpi(QGuiApplication::primaryScreen()),
                banner_);
    openForms_.push_back(&form);
    form.RunLoad();
    form.ShowAndWait();
    std::erase(openForms_, &form);
    return 0;
}

void QtToolkit::ShowModal(const FormDescription& description, FormHandler& handler, Form& owner) {
    auto* ownerForm = dynamic_cast<QtForm*>(&owner);
    QWidget* ownerWindow = ownerForm != nullptr ? ownerForm->Window() : ActiveWindow();
    QtForm form(description, handler, ownerWindow, LogicalDpi(ScreenOf(ownerWindow)), banner_);
    openForms_.push_back(&form);
    form.RunLoad();
    if (!form.IsClosed()) {
        form.Window()->setWindowModality(Qt::ApplicationModal);
        CentreOver(form.Window(), ownerWindow);
        form.ShowAndWait();
    }
    std::erase(openForms_, &form);
    ReturnKeyboardTo(ownerWindow);
}

void QtToolkit::OpenWebPage(Form&, const std::u16string& address) {
    QDesktopServices::openUrl(QUrl(ToQString(address), QUrl::StrictMode));
}

ChosenFolder QtToolkit::ChooseFolder(const std::u16string& title, const std::u16string& start) {
    // Folder names are bytes here; Qt reads and gives them in the locale's encoding.
    QString startFolder = QDir::homePath();
    if (const std::optional<std::string> bytes = PathToUtf8(start); bytes && !bytes->empty()) {
        startFolder = QFile::decodeName(QByteArray(bytes->data(), qsizetype(bytes->size())));
    }
    QWidget* owner = ActiveWindow();
    const QString chosen = QFileDialog::getExistingDirectory(owner, ToQString(title), startFolder,
                                                             QFileDialog::ShowDirsOnly);
    ReturnKeyboardTo(owner);
    if (chosen.isEmpty()) return {ChosenFolder::Outcome::Cancelled, {}};
    const QByteArray bytes = QFile::encodeName(chosen);
    return {ChosenFolder::Outcome::Chosen,
            NameFromUtf8(std::string_view(bytes.constData(), std::size_t(bytes.size())))};
}

MessageAnswer QtToolkit::ShowMessage(const std::u16string& text, MessageIcon icon,
                                     MessageButtons buttons, const std::u16string& title) {
    QMessageBox::Icon boxIcon = QMessageBox::Information;
    switch (icon) {
        case MessageIcon::Information:
            boxIcon = QMessageBox::Information;
            break;
        case MessageIcon::Warning:
            boxIcon = QMessageBox::Warning;
            break;
        case MessageIcon::Question:
            boxIcon = QMessageBox::Question;
            break;
    }
    QWidget* owner = ActiveWindow();
    FontConfigPreload::AwaitLoaded();
    QMessageBox box(boxIcon, ToQString(title), ToQString(text), QMessageBox::NoButton, owner);
    // Texts may hold what the user typed; they are never markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    IgnoreEscape ignoreEscape;
    if (buttons == MessageButtons::YesNoCancelDefaultCancel) {
        // Esc and the close box answer Cancel, as on Windows.
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
    } else if (buttons != MessageButtons::Ok) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(buttons == MessageButtons::YesNo ? QMessageBox::Yes : QMessageBox::No);
        box.installEventFilter(&ignoreEscape);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
    }
    const int result = box.exec();
    ReturnKeyboardTo(owner);
    if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    if (result == QMessageBox::Yes) return MessageAnswer::Yes;
    if (buttons == MessageButtons::YesNoCancelDefaultCancel && result != QMessageBox::No) {
        return MessageAnswer::Cancel;
    }
    return MessageAnswer::No;
}

void QtToolkit::EndProcess(int exitStatus) {
    ender_(exitStatus);
    EndProcessNow(exitStatus);
}

void QtToolkit::EndProcessNow(int exitStatus) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(exitStatus);
}

bool QtToolkit::CloseForSessionEnd() {
    // Closing a window ends its event loop; the list is left once that loop has unwound.
    const std::vector<QtForm*> forms = openForms_;
    for (auto form = forms.rbegin(); form != forms.rend(); ++form) {
        if (!(*form)->RequestClose(CloseReason::SessionEnding)) return false;
    }
    return true;
}

void QtToolkit::BringToFront() {
    if (!openForms_.empty()) {
        // Before Load is done the main window is hidden, and stays so.
        QWidget* main = openForms_.front()->Window();
        if (main->isVisible() && main->isMinimized()) {
            main->setWindowState(main->windowState() & ~Qt::WindowMinimized);
        }
    }
    QWidget* front = QApplication::activeModalWidget();
    if (front == nullptr) front = ActiveWindow();
    if (front == nullptr) return;
    front->raise();
    front->activateWindow();
}

QWidget* QtToolkit::ActiveWindow() const {
    for (auto form = openForms_.rbegin(); form != openForms_.rend(); ++form) {
        if ((*form)->Window()->isVisible()) return (*form)->Window();
    }
    return nullptr;
}

}  // namespace orvane
