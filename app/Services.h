// The platform services the windows work with, made once at start by each program's main.
#pragma once

#include "app/Toolkit.h"
#include "export/FileSystemApi.h"
#include "platform/RegistryApi.h"

namespace orvane {

struct Services {
    Toolkit& toolkit;
    RegistryApi& registry;
    FileSystemApi& files;
};

}  // namespace orvane
