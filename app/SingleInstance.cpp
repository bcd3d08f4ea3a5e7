// Whether a start goes on: only the first copy on a store opens its window.
#include "app/SingleInstance.h"

namespace orvane {

bool StartsAsOnlyCopy(InstanceGuard& guard, MessageBoxApi& messages) {
    switch (guard.Claim()) {
        case InstanceClaim::Claimed:
            return true;
        case InstanceClaim::FirstBroughtForward:
            return false;
        case InstanceClaim::FirstUnreachable:
            messages.ShowMessage(kAlreadyOpenMessage, MessageIcon::Information, MessageButtons::Ok,
                                 kApplicationTitle);
            return false;
    }
    return true;
}

}  // namespace orvane
