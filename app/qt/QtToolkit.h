// The forms toolkit on Qt Widgets: windows from their descriptions, modal dialogs, message
// boxes, ending the process and opening web pages.
#pragma once

#include <QMetaObject>
#include <QPixmap>
#include <vector>

#include "app/Toolkit.h"
#include "app/qt/QtPictureBox.h"

class QWidget;

namespace orvane {

class QtForm;

class QtToolkit final : public Toolkit {
  public:
    // Run by EndProcess, with its exit status, just before the process ends; it may end the
    // process itself.
    using ProcessEnder = void (*)(int exitStatus);

    // Needs a QApplication. Sets the program's window icon. `ender` exists for tests that watch
    // the end of the process; the program keeps the default, which ends it at once.
    explicit QtToolkit(ProcessEnder ender = &EndProcessNow);
    ~QtToolkit() override;

    QtToolkit(const QtToolkit&) = delete;
    QtToolkit& operator=(const QtToolkit&) = delete;

    int RunMainForm(const FormDescription& description, FormHandler& handler) override;
    void ShowModal(const FormDescription& description, FormHandler& handler, Form& owner) override;
    void OpenWebPage(Form& owner, const std::u16string& address) override;
    MessageAnswer ShowMessage(const std::u16string& text, MessageIcon icon, MessageButtons buttons,
                              const std::u16string& title) override;
    // Qt's own chooser in directory mode (or the desktop's, where Qt hands it over).
    ChosenFolder ChooseFolder(const std::u16string& title, const std::u16string& start) override;
    [[noreturn]] void EndProcess(int exitStatus) override;

    // The session is ending: every open window, the topmost first, is told so and closes unless
    // its handler keeps it open. Returns false when one was kept open.
    bool CloseForSessionEnd();

    // Flushes standard output and error and ends the process with `exitStatus`, running no
    // destructors: nothing of the program's state survives it, and the store has committed
    // every write before returning from it.
    [[noreturn]] static void EndProcessNow(int exitStatus);

    // Another start asked for this program: the main window is restored if minimised and the
    // window on top (a box or dialog over it, or a question before it shows) comes to the front.
    void BringToFront();

    // The window that message boxes, modal dialogs and copy windows belong to: the topmost one
    // open and shown; nullptr before the main window shows.
    QWidget* ActiveWindow() const;

  private:
    ProcessEnder ender_;
    QMetaObject::Connection sessionConnection_;
    BannerFiles banner_;
    std::vector<QtForm*> openForms_;  // in the order they were opened
};

}  // namespace orvane
