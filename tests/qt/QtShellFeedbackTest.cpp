// The Qt progress and error windows, driven by the Linux backend's real copies.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>
#include <memory>

#include "app/qt/QtShellFeedback.h"
#include "export/mdlmisc2.h"
#include "tests/support/ExportTestSupport.h"

namespace orvane::testing {
namespace {

class QtShellFeedbackTest : public ::testing::Test {
  protected:
    // The suite's one QApplication is a function-local static, made before the first test. argc
    // and argv are static too, because QApplication needs them to stay valid for as long as it
    // lives.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "qt_shell_feedback_tests";
        static char* argv[] = {name, nullptr};
        static QApplication application(argc, argv);
    }

    TempFolder temp;
    QtShellFeedback feedback;
    // Members are built in declaration order, so feedback already exists when OpenRealFiles gets
    // it. Keep files declared after feedback.
    std::unique_ptr<FileSystemApi> files = OpenRealFiles(feedback);
};

TEST_F(QtShellFeedbackTest, ProgressWindowRunsWhileTheCopyDoesAndCancelStopsIt) {
    // With a total of 1000, one advance of 1000 fills the bar to its maximum. After cancel(), the
    // next advance returns false, which is the copy's signal to stop.
    feedback.ProgressBegin(u"Copying...", 1000);
    QProgressDialog* window = feedback.progressWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Copying..."));
    EXPECT_TRUE(feedback.ProgressAdvance(1000));
    EXPECT_EQ(window->value(), window->maximum());
    window->cancel();
    EXPECT_FALSE(feedback.ProgressAdvance(1000));
    feedback.ProgressEnd();
    EXPECT_EQ(feedback.progressWindow(), nullptr);
}

TEST_F(QtShellFeedbackTest, FailedCopyIsShownInAWarningBox) {
    QString shownTitle;
    QString shownText;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    // The warning box is modal and blocks inside ShellCopy, so this check is queued on a zero
    // timer and runs from the box's own event loop. It records what is shown and accepts the box
    // so ShellCopy can return. With no active modal box it records nothing, and the checks below
    // fail.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        shownTitle = box->windowTitle();
        shownText = box->text();
        shownIcon = box->icon();
        box->accept();
    });
    // Nothing is ever created at this path, so the copy must fail.
    std::u16string source = Text(temp.path() / "missing");
    std::u16string target = Text(temp.path() / "target");

    EXPECT_NE(ShellCopy(*files, source, target), 0);

    EXPECT_EQ(shownTitle, QStringLiteral("Error Copying File or Folder"));
    EXPECT_TRUE(shownText.contains(QString::fromStdU16String(Text(temp.path() / "missing"))));
    EXPECT_EQ(shownIcon, QMessageBox::Warning);
    EXPECT_EQ(feedback.progressWindow(), nullptr) << "the progress window is gone by then";
}

TEST_F(QtShellFeedbackTest, SuccessfulCopyShowsNoBoxAndClosesItsProgressWindow) {
    fs::create_directories(temp.path() / "anna");
    WriteFile(temp.path() / "anna" / "main.db", std::string(100000, 'x'));
    fs::create_directory(temp.path() / "out");
    std::u16string source = Text(temp.path() / "anna");
    // With the trailing separator, the folder is copied inside out, as out/anna/main.db, which is
    // checked below.
    std::u16string target = Text(temp.path() / "out") + Sep();

    EXPECT_EQ(ShellCopy(*files, source, target), 0);

    EXPECT_EQ(ReadFile(temp.path() / "out" / "anna" / "main.db"), std::string(100000, 'x'));
    EXPECT_EQ(feedback.progressWindow(), nullptr);
    // No modal window is left, so no error box was shown.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace orvane::testing
