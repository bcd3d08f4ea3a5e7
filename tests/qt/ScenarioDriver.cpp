// Runs the real Linux program (Qt backend, the SQLite store the environment names, the platform's
// files) and works it as a user would, from a script given as arguments, one command each.
// What it sees goes to standard output, one line per observation, for the test to compare:
//
//   box <answer>           wait for a message box; print it (its line breaks as \r and \n) and
//                          click <answer> (Ok, Yes, No or Cancel)
//   folder <path>          wait for a folder chooser; print its title and start folder, and
//                          choose <path> (typed into it, as a person may), or "Cancel" it
//   look                   wait for a message box and print it as box does, leaving it open
//   list                   wait for the main window to be idle; print its list and buttons
//   in-view                print the main list's selected item and whether its row is in view
//   dialog                 wait for the account dialog to be idle; print its boxes and focus
//   click <control>        click a control of the topmost window with the mouse
//   select <item>          click a list item with the mouse
//   type <control> <text>  empty a text box and type <text> (the rest of the argument) into it
//   key <control> <key>    press Return, Enter, Escape, Space or Delete in a control, or
//   Alt+<letter> keys <control> <text>  type <text> into a control that has the focus, key by key
//   double-click <item>    double-click a list item with the mouse
//   a11y                   print each control of the topmost window as a screen reader finds it
//                          through Qt's accessibility interface, in keyboard order: one line
//                          "a11y <control> role=<role> name=<name> key=<access key> value=<value>
//                          [focusable] [protected] [default] [selected=<item>]"
//   focus                  print the control that has the keyboard focus
//   close                  close the topmost window through its close box
//   end-session            the desktop session ends (log-off): windows close as they are told
//   shot <form> <file>     save a picture of a window (its client area)
//   minimise               minimise the main window; print "minimised"
//   forward                wait for the main window to be restored and active; print "forward"
//   wait <file>            wait (up to a minute) until <file> exists, for a test to go on
//   other-saves <login> <password>
//                          another program saves one account into the store, behind the window
//
// ORVANE_SCENARIO_PACKAGED_PREFIX, when set, is where the program takes packaged programs to
// live (instead of /usr), so that a copy in a test's folder can be one.
// Pages the program opens print "web <address>"; ending the process prints "end-process"; the
// main window closing without that prints "main-window-closed". A command that cannot run within
// ten seconds prints "timeout: <command>" and exits with 3.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/qt/FontConfigPreload.h"
#include "app/qt/QtProgram.h"
#include "app/qt/QtToolkit.h"
#include "crypto/mdlAES.h"
#include "platform/PlatformRegistry.h"
#include "platform/Registry.h"
#include "store/StoredSettings.h"

namespace {

using orvane::QtToolkit;

void Print(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The exit status is the process's own: the driver ends as the program would.
void PrintEndProcess(int) { Print(QStringLiteral("end-process")); }

// Stands in for the browser: records each page the program asks for.
class PageRecorder : public QObject {
    Q_OBJECT
  public slots:
    void Open(const QUrl& url) { Print(QStringLiteral("web ") + url.toString()); }
};

QWidget* VisibleForm(const char* name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(name) && widget->isVisible()) return widget;
    }
    return nullptr;
}

// The window the user works in: the dialog when it is open, else the main window.
QWidget* TopForm() {
    if (QWidget* dialog = VisibleForm("frmLogin")) return dialog;
    return VisibleForm("frmMain");
}

// `form` has the keyboard and nothing stands above it: no message box, no other modal window.
bool IsIdle(QWidget* form) {
    if (form == nullptr || QApplication::activeWindow() != form) return false;
    QWidget* modal = QApplication::activeModalWidget();
    return modal == nullptr || modal == form;
}

QString Quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// Keeps a box's text on its one line of the transcript.
QString OneLine(QString text) {
    return text.replace(QLatin1Char('\r'), QLatin1String("\\r"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

QString NameOf(const QWidget* widget) {
    return widget != nullptr ? widget->objectName() : QStringLiteral("none");
}

QString IconName(QMessageBox::Icon icon) {
    switch (icon) {
        case QMessageBox::Information:
            return QStringLiteral("Information");
        case QMessageBox::Warning:
            return QStringLiteral("Warning");
        case QMessageBox::Question:
            return QStringLiteral("Question");
        case QMessageBox::Critical:
            return QStringLiteral("Critical");
        case QMessageBox::NoIcon:
            break;
    }
    return QStringLiteral("none");
}

QString ButtonName(QMessageBox::StandardButton button) {
    switch (button) {
        case QMessageBox::Ok:
            return QStringLiteral("Ok");
        case QMessageBox::Yes:
            return QStringLiteral("Yes");
        case QMessageBox::No:
            return QStringLiteral("No");
        case QMessageBox::Cancel:
            return QStringLiteral("Cancel");
        default:
            return QStringLiteral("other");
    }
}

QMessageBox::StandardButton ButtonNamed(const QString& name) {
    if (name == QLatin1String("Yes")) return QMessageBox::Yes;
    if (name == QLatin1String("No")) return QMessageBox::No;
    if (name == QLatin1String("Cancel")) return QMessageBox::Cancel;
    return QMessageBox::Ok;
}

void ClickAt(QWidget* widget, QPoint point) {
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, point);
}

class Driver {
  public:
    Driver(QtToolkit& toolkit, std::vector<QString> script)
        : toolkit_(toolkit), script_(std::move(script)) {
        stepClock_.start();
        Schedule(0);
    }

  private:
    void Schedule(int milliseconds) {
        QTimer::singleShot(milliseconds, qApp, [this] { Step(); });
    }

    // Runs the next command once it can run. The following step is scheduled before the command
    // acts, because acting may open a modal window whose own event loop must keep driving.
    void Step() {
        if (next_ >= script_.size()) {
            if (stepClock_.elapsed() > 10000)
                Fail(QStringLiteral("script done, program still running"));
            Schedule(50);
            return;
        }
        const QString command = script_[next_];
        const QString verb = command.section(QLatin1Char(' '), 0, 0);
        const QString rest = command.section(QLatin1Char(' '), 1);
        if (!Ready(verb, rest)) {
            const qint64 patience = verb == QLatin1String("wait") ? 60000 : 10000;
            if (stepClock_.elapsed() > patience) Fail(QStringLiteral("timeout: ") + command);
            Schedule(5);
            return;
        }
        ++next_;
        stepClock_.restart();
        Schedule(0);
        Act(verb, rest);
    }

    bool Ready(const QString& verb, const QString& rest) const {
        if (verb == QLatin1String("box") || verb == QLatin1String("look")) {
            return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
        }
        if (verb == QLatin1String("folder")) {
            return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr;
        }
        if (verb == QLatin1String("list")) {
            return VisibleForm("frmLogin") == nullptr && IsIdle(VisibleForm("frmMain"));
        }
        if (verb == QLatin1String("dialog")) return IsIdle(VisibleForm("frmLogin"));
        if (verb == QLatin1String("end-session")) return IsIdle(TopForm());
        if (verb == QLatin1String("forward")) {
            QWidget* main = VisibleForm("frmMain");
            return main != nullptr && !main->isMinimized() && IsIdle(main);
        }
        if (verb == QLatin1String("wait")) return QFileInfo::exists(rest);
        return IsIdle(TopForm());
    }

    void Act(const QString& verb, const QString& rest) {
        if (verb == QLatin1String("box")) return AnswerBox(rest);
        if (verb == QLatin1String("folder")) return AnswerChooser(rest);
        if (verb == QLatin1String("look")) {
            PrintBox();
            return;
        }
        if (verb == QLatin1String("list")) return PrintList();
        if (verb == QLatin1String("in-view")) return PrintSelectionInView();
        if (verb == QLatin1String("dialog")) return PrintDialog();
        if (verb == QLatin1String("click")) return Click(rest);
        if (verb == QLatin1String("select")) return Select(rest);
        if (verb == QLatin1String("type")) {
            return Type(rest.section(QLatin1Char(' '), 0, 0), rest.section(QLatin1Char(' '), 1));
        }
        if (verb == QLatin1String("key")) {
            return Key(rest.section(QLatin1Char(' '), 0, 0), rest.section(QLatin1Char(' '), 1));
        }
        if (verb == QLatin1String("keys")) {
            QWidget* control = TopForm()->findChild<QWidget*>(rest.section(QLatin1Char(' '), 0, 0));
            if (control == nullptr) return Fail(QStringLiteral("no control ") + rest);
            control->setFocus();
            QTest::keyClicks(control, rest.section(QLatin1Char(' '), 1));
            return;
        }
        if (verb == QLatin1String("double-click")) return Select(rest, true);
        if (verb == QLatin1String("a11y")) return PrintAccessible();
        if (verb == QLatin1String("focus")) {
            return Print(QStringLiteral("focus ") + NameOf(QApplication::focusWidget()));
        }
        if (verb == QLatin1String("close")) {
            TopForm()->close();
            return;
        }
        if (verb == QLatin1String("end-session")) {
            toolkit_.CloseForSessionEnd();
            return;
        }
        if (verb == QLatin1String("other-saves")) {
            const std::u16string login = rest.section(QLatin1Char(' '), 0, 0).toStdU16String();
            const std::u16string password = rest.section(QLatin1Char(' '), 1).toStdU16String();
            const auto other = orvane::OpenPlatformRegistry();
            orvane::RegWriteBinary(
                *other, orvane::kCurrentUser, orvane::kSettingsKey, u"Data",
                orvane::EncryptText(u"OV" + login + u'\0' + password + u'\0' + u'\0',
                                    orvane::GetPassPhrase()));
            return;
        }
        if (verb == QLatin1String("shot")) {
            QWidget* form =
                VisibleForm(rest.section(QLatin1Char(' '), 0, 0).toLatin1().constData());
            if (form == nullptr || !form->grab().save(rest.section(QLatin1Char(' '), 1))) {
                Fail(QStringLiteral("cannot save ") + rest);
            }
            return;
        }
        if (verb == QLatin1String("minimise")) {
            QWidget* main = VisibleForm("frmMain");
            main->showMinimized();
            if (!main->isMinimized()) return Fail(QStringLiteral("not minimised"));
            return Print(QStringLiteral("minimised"));
        }
        if (verb == QLatin1String("forward")) return Print(QStringLiteral("forward"));
        if (verb == QLatin1String("wait")) return;
        Fail(QStringLiteral("unknown command: ") + verb);
    }

    void AnswerBox(const QString& answer) {
        auto* box = PrintBox();
        QAbstractButton* button = box->button(ButtonNamed(answer));
        if (button == nullptr) return Fail(QStringLiteral("no button ") + answer);
        ClickAt(button, button->rect().center());
    }

    static QMessageBox* PrintBox() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QString buttons;
        if (box->standardButtons() == QMessageBox::Ok) {
            buttons = QStringLiteral("Ok");
        } else if (box->standardButtons() == (QMessageBox::Yes | QMessageBox::No)) {
            buttons = QStringLiteral("YesNo");
        } else if (box->standardButtons() ==
                   (QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
            buttons = QStringLiteral("YesNoCancel");
        } else {
            buttons = QStringLiteral("other");
        }
        const QAbstractButton* defaultButton = box->defaultButton();
        Print(QStringLiteral("box %1 %2 %3 default=%4 over=%5%6: %7")
                  .arg(IconName(box->icon()), Quoted(box->windowTitle()), buttons,
                       defaultButton != nullptr
                           ? ButtonName(box->standardButton(box->defaultButton()))
                           : QStringLiteral("none"),
                       NameOf(box->parentWidget()),
                       box->textFormat() == Qt::PlainText ? QString() : QStringLiteral(" rich"),
                       OneLine(box->text())));
        return box;
    }

    static void AnswerChooser(const QString& answer) {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        Print(QStringLiteral("chooser %1 %2 start=%3 over=%4")
                  .arg(Quoted(chooser->windowTitle()),
                       chooser->fileMode() == QFileDialog::Directory ? QStringLiteral("folders")
                                                                     : QStringLiteral("files"),
                       chooser->directory().absolutePath(), NameOf(chooser->parentWidget())));
        if (answer == QLatin1String("Cancel")) {
            chooser->reject();
            return;
        }
        chooser->selectFile(answer);
        // What the chooser's own button does with the folder typed in its name box.
        static_cast<QDialog*>(chooser)->accept();
    }

    static void PrintList() {
        QWidget* form = VisibleForm("frmMain");
        auto* list = form->findChild<QListView*>(QStringLiteral("lst"));
        QStringList items;
        for (int i = 0; i < list->model()->rowCount(); ++i) {
            items.append(list->model()->index(i, 0).data().toString());
        }
        const QModelIndexList selected = list->selectionModel()->selectedRows();
        const auto state = [form](const char* name) {
            return form->findChild<QWidget*>(QLatin1String(name))->isEnabled()
                       ? QStringLiteral("on")
                       : QStringLiteral("off");
        };
        Print(QStringLiteral("list [%1] selected=%2 modify=%3 delete=%4")
                  .arg(items.join(QLatin1Char('|')),
                       selected.isEmpty() ? QStringLiteral("none")
                                          : selected.front().data().toString(),
                       state("cmdModify"), state("cmdDelete")));
    }

    // The selected item, and whether its row lies wholly inside the list's window.
    static void PrintSelectionInView() {
        auto* list = VisibleForm("frmMain")->findChild<QListView*>(QStringLiteral("lst"));
        const QModelIndex selected = list->selectionModel()->selectedRows().value(0);
        const bool shown =
            selected.isValid() && list->viewport()->rect().contains(list->visualRect(selected));
        Print(QStringLiteral("in-view %1 %2")
                  .arg(selected.isValid() ? selected.data().toString() : QStringLiteral("none"),
                       shown ? QStringLiteral("yes") : QStringLiteral("no")));
    }

    static void PrintDialog() {
        QWidget* form = VisibleForm("frmLogin");
        const auto text = [form](const char* name) {
            return Quoted(form->findChild<QLineEdit*>(QLatin1String(name))->text());
        };
        Print(QStringLiteral("dialog %1 user=%2 pass=%3 pass2=%4 focus=%5")
                  .arg(Quoted(form->windowTitle()), text("txtuser"), text("txtpass"),
                       text("txtpass2"), NameOf(QApplication::focusWidget())));
    }

    void Click(const QString& name) {
        QWidget* control = TopForm()->findChild<QWidget*>(name);
        if (control == nullptr) return Fail(QStringLiteral("no control ") + name);
        ClickAt(control, control->rect().center());
    }

    static void PrintAccessible() {
        QWidget* form = TopForm();
        QWidget* widget = form;
        while ((widget = widget->nextInFocusChain()) != form) {
            if (!(widget->focusPolicy() & Qt::TabFocus) || widget->window() != form) continue;
            QAccessibleInterface* control = QAccessible::queryAccessibleInterface(widget);
            if (control == nullptr) {
                Print(QStringLiteral("a11y ") + widget->objectName() + QStringLiteral(" none"));
                continue;
            }
            const QAccessible::State state = control->state();
            // Qt's list gives its name for every text: its access key is the one its label binds.
            QString key = control->text(QAccessible::Accelerator);
            if (control->role() == QAccessible::List) {
                key.clear();
                for (const QLabel* label : form->findChildren<QLabel*>()) {
                    if (label->buddy() != widget) continue;
                    key = QKeySequence::mnemonic(label->text()).toString();
                }
            }
            QString line = QStringLiteral("a11y %1 role=%2 name=%3 key=%4 value=%5")
                               .arg(widget->objectName(), RoleName(control->role()),
                                    Quoted(control->text(QAccessible::Name)), Quoted(key),
                                    Quoted(control->text(QAccessible::Value)));
            if (state.focusable) line += QStringLiteral(" focusable");
            if (state.passwordEdit) line += QStringLiteral(" protected");
            if (state.defaultButton) line += QStringLiteral(" default");
            if (control->role() == QAccessible::List) {
                QStringList items;
                QString selected = QStringLiteral("none");
                for (int i = 0; i < control->childCount(); ++i) {
                    QAccessibleInterface* item = control->child(i);
                    items.append(item->text(QAccessible::Name));
                    if (item->state().selected) selected = item->text(QAccessible::Name);
                }
                line += QStringLiteral(" items=[%1] selected=%2")
                            .arg(items.join(QLatin1Char('|')), selected);
            }
            Print(line);
        }
    }

    static QString RoleName(QAccessible::Role role) {
        switch (role) {
            case QAccessible::Link:
                return QStringLiteral("link");
            case QAccessible::List:
                return QStringLiteral("list");
            case QAccessible::PushButton:
                return QStringLiteral("button");
            case QAccessible::EditableText:
                return QStringLiteral("text");
            default:
                return QString::number(role);
        }
    }

    void Select(const QString& item, bool twice = false) {
        auto* list = VisibleForm("frmMain")->findChild<QListView*>(QStringLiteral("lst"));
        const QModelIndexList found = list->model()->match(
            list->model()->index(0, 0), Qt::DisplayRole, item, 1, Qt::MatchExactly);
        if (found.isEmpty()) return Fail(QStringLiteral("no item ") + item);
        list->scrollTo(found.front());
        ClickAt(list->viewport(), list->visualRect(found.front()).center());
        if (twice) {
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                               list->visualRect(found.front()).center());
        }
    }

    void Type(const QString& name, const QString& text) {
        auto* edit = TopForm()->findChild<QLineEdit*>(name);
        if (edit == nullptr) return Fail(QStringLiteral("no text box ") + name);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        for (const QChar c : text) {
            if (c.unicode() < 128) {
                QTest::keyClick(edit, static_cast<char>(c.unicode()));
            } else {
                // Past ASCII, a key press carries its text; Latin-1 letters have keys of their own.
                const auto key = c.unicode() < 256 ? static_cast<Qt::Key>(c.toUpper().unicode())
                                                   : Qt::Key_unknown;
                QTest::sendKeyEvent(QTest::Click, edit, key, QString(c), Qt::NoModifier);
            }
        }
    }

    void Key(const QString& name, const QString& keyName) {
        QWidget* control = TopForm()->findChild<QWidget*>(name);
        if (control == nullptr) return Fail(QStringLiteral("no control ") + name);
        Qt::Key key = Qt::Key_unknown;
        if (keyName == QLatin1String("Return")) key = Qt::Key_Return;
        if (keyName == QLatin1String("Enter")) key = Qt::Key_Enter;
        if (keyName == QLatin1String("Escape")) key = Qt::Key_Escape;
        if (keyName == QLatin1String("Space")) key = Qt::Key_Space;
        if (keyName == QLatin1String("Delete")) key = Qt::Key_Delete;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        if (keyName.startsWith(QLatin1String("Alt+")) && keyName.size() == 5) {
            modifiers = Qt::AltModifier;
            key = static_cast<Qt::Key>(keyName.back().toUpper().unicode());
        }
        if (key == Qt::Key_unknown) return Fail(QStringLiteral("unknown key ") + keyName);
        control->setFocus();
        QTest::keyClick(control, key, modifiers);
    }

    [[noreturn]] static void Fail(const QString& why) {
        Print(why);
        std::fflush(nullptr);
        std::_Exit(3);
    }

    QtToolkit& toolkit_;
    std::vector<QString> script_;
    std::size_t next_ = 0;
    QElapsedTimer stepClock_;
};

}  // namespace

int main(int argc, char** argv) {
    const orvane::FontConfigPreload fonts;  // as the program's main starts
    QApplication application(argc, argv);
    orvane::SetApplicationIdentity();
    std::vector<QString> script;
    for (int i = 1; i < argc; ++i) script.push_back(QString::fromUtf8(argv[i]));

    PageRecorder pages;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &pages, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &pages, "Open");

    QtToolkit toolkit(&PrintEndProcess);
    Driver driver(toolkit, std::move(script));
    orvane::PlatformFileSystemOptions options;
    if (const char* prefix = std::getenv("ORVANE_SCENARIO_PACKAGED_PREFIX")) {
        options.packagedProgramPrefix = QString::fromUtf8(prefix).toStdU16String();
    }
    const int exitCode = orvane::RunOrvaneConfig(toolkit, options);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    Print(QStringLiteral("main-window-closed"));
    return exitCode;
}

#include "ScenarioDriver.moc"
