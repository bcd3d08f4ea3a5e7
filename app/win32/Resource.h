/* Resource ids shared by the resource script and the code; plain C so that windres reads it. */
#pragma once

/* The lowest icon id is the one Explorer shows for the file. */
#define ORVANE_IDI_PROGRAM 1
#define ORVANE_IDB_BANNER 2
