// The platform's own folder chooser, for the export when the program's folder will not do.
#pragma once

#include <string>

namespace orvane {

struct ChosenFolder {
    enum class Outcome {
        Chosen,      // `folder` holds the chosen folder, without a trailing separator
        Cancelled,   // the user closed the chooser without choosing
        Unavailable  // no chooser could be shown at all; the user saw nothing
    };
    Outcome outcome = Outcome::Cancelled;
    std::u16string folder;
};

class FolderChooserApi {
  public:
    virtual ~FolderChooserApi() = default;

    // Shows the platform's folder chooser modally over the program's topmost window, with this
    // title, opened in `start`; an empty `start` opens it in the user's own folder (Linux: home;
    // Windows: Documents). Waits until the user has chosen or cancelled.
    virtual ChosenFolder ChooseFolder(const std::u16string& title, const std::u16string& start) = 0;
};

}  // namespace orvane
