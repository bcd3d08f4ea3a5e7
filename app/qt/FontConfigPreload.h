// The system's font configuration, read on a second thread while the program starts.
#pragma once

#include <thread>

namespace orvane {

// Reading fontconfig's configuration files and font caches is the largest single step of a Qt
// window's first text, about 2.5 ms, and nothing needs it before the main window's font is
// fitted to its captions. Made first thing in main, a preload reads them on another core while
// Qt loads its platform plugin and the main window is built and loaded (store read, list
// filled); the toolkit waits for it before it first measures or draws text, and Qt then finds
// the configuration loaded and uses it as its own. The configuration is the same either way:
// fontconfig keeps one per process. Without a preload (the tests, the command line) Qt loads it
// when first needed, as before.
//
// The thread must have finished before the QApplication is destroyed: Qt's font database releases
// the process's configuration as it goes, and would otherwise load one of its own beside the
// thread, leaving one of the two behind. The toolkit, made after the application and so destroyed
// before it, waits for the thread as it goes.
class FontConfigPreload {
  public:
    // Starts the thread. One at a time, made and destroyed on the thread that shows windows.
    FontConfigPreload();
    // Waits for the thread, should nothing have yet.
    ~FontConfigPreload();
    FontConfigPreload(const FontConfigPreload&) = delete;
    FontConfigPreload& operator=(const FontConfigPreload&) = delete;

    // Returns once the preload under way, if any, has finished; at once after the first time.
    // Were Qt to start loading the configuration itself meanwhile, both would read it in full.
    static void AwaitLoaded();

  private:
    std::thread thread_;
};

}  // namespace orvane
