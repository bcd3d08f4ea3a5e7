// The tables of this store (docs/linux-store.md), and what a database file holds as far as this
// store is concerned.
#pragma once

#include <sqlite3.h>

#include "platform/RegistryApi.h"

namespace orvane {

// Sets up an empty database file: the tables, the root key and the layout's user_version.
extern const char kSchema[];

enum class Layout {
    Empty,    // no tables at all and user_version 0: ours to set up on the first write
    Ours,     // our tables at our version
    Later,    // a later version of ours: read, never written
    Foreign,  // anything else
};

RegStatus ReadLayout(sqlite3* db, Layout& layout);

}  // namespace orvane
