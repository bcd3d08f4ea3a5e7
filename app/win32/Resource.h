/* Resource ids shared by the resource script and the code; plain C so that windres reads it. */
#pragma once

/* The lowest icon id is the one Explorer shows for the file. */
#define ORVANE_IDI_PROGRAM 1
#define ORVANE_IDB_BANNER 2
/* The banner drawn for 150% and 200%. */
#define ORVANE_IDB_BANNER_150 3
#define ORVANE_IDB_BANNER_200 4
