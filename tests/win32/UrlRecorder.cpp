// Stands in for the user's browser in the tests: appends the address it is asked to open, one
// line each, to the file that ORVANE_URL_LOG names.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
    wchar_t log[MAX_PATH] = {};
    if (argc < 2 || !GetEnvironmentVariableW(L"ORVANE_URL_LOG", log, MAX_PATH)) return 1;
    FILE* file = _wfopen(log, L"a");
    if (!file) return 1;
    std::fprintf(file, "%ls\n", argv[1]);
    std::fclose(file);
    return 0;
}
