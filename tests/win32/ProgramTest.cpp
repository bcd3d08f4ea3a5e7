// Orvane_Config.exe end to end: started as a process, driven through its windows like a person
// would, and checked through the registry it leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "BuildSettings.h"
#include "app/FormDescription.h"
#include "store/AccountTable.h"
#include "tests/support/BuiltPrograms.h"
#include "tests/win32/ProgramDriver.h"
// tlhelp32.h needs the types that windows.h, through the driver, declares.
#include <tlhelp32.h>

namespace orvane::testing {
namespace {

using Accounts = std::vector<settings::Account>;
using Items = std::vector<std::wstring>;

constexpr wchar_t kTitle[] = L"Orvane_Config";
constexpr wchar_t kFirstRunNotice[] =
    L"You *must* disable the 'Sign me in when Skype starts' feature in Skype, otherwise Orvane "
    L"will not function correctly!";

std::wstring Wide(std::u16string_view text) { return {text.begin(), text.end()}; }

// A key pressed and released on a window, through the program's message queue.
void PressKey(HWND window, int key) {
    PostMessageW(window, WM_KEYDOWN, static_cast<WPARAM>(key), 1);
    PostMessageW(window, WM_KEYUP, static_cast<WPARAM>(key), static_cast<LPARAM>(0xC0000001));
}

int Pixels(int twips) {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return MulDiv(twips, dpi, kTwipsPerInch);
}

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override { settings::Reset(); }
    void TearDown() override { settings::Reset(); }

    // Starts the program over accounts saved by an earlier run; no box comes before the window.
    HWND StartWith(ProgramDriver& driver, const Accounts& stored) {
        settings::WriteAccounts(stored);
        EXPECT_TRUE(driver.Start());
        HWND main = driver.WaitForMainWindow();
        EXPECT_NE(main, nullptr);
        EXPECT_FALSE(driver.MessageBoxNow().has_value());
        return main;
    }

    // Opens the account dialog with Add (or Modify) and fills it in.
    HWND OpenDialog(HWND main, std::string_view button = "cmdAdd") {
        Click(main, button);
        HWND dialog = program.WaitForDialog();
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
    static void Fill(HWND dialog, const std::wstring& login, const std::wstring& password,
                     const std::wstring& retyped) {
        Type(dialog, "txtuser", login);
        Type(dialog, "txtpass", password);
        Type(dialog, "txtpass2", retyped);
    }
    void AddAccount(HWND main, const std::wstring& login, const std::wstring& password) {
        HWND dialog = OpenDialog(main);
        Fill(dialog, login, password, password);
        Click(dialog, "Command2");
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
    }

    // A warning box over the account dialog: text as given, the program's title, OK alone.
    void ExpectWarning(HWND dialog, const std::wstring& text) {
        const auto box = program.WaitForMessageBox();
        ASSERT_TRUE(box.has_value()) << "no box for: " << std::string(text.begin(), text.end());
        EXPECT_EQ(box->owner, dialog);
        EXPECT_EQ(box->text, text);
        EXPECT_EQ(box->title, kTitle);
        EXPECT_TRUE(box->hasOk);
        EXPECT_FALSE(box->hasYes || box->hasNo);
        ASSERT_TRUE(program.Answer(*box, IDOK));
    }

    static bool ListShows(HWND main, const Items& items) { return ListItems(main) == items; }
    // After an action on the list: `item` selected, as a click would, and the focus on the list.
    bool SelectedInFocusedList(HWND main, const std::wstring& item) {
        return WaitUntil([&] {
            const Items items = ListItems(main);
            const int at = ListSelection(main);
            return at >= 0 && static_cast<std::size_t>(at) < items.size() &&
                   items[static_cast<std::size_t>(at)] == item && IsEnabled(main, "cmdModify") &&
                   program.FocusedWindow() == Control(main, "lst");
        });
    }
    static bool NothingSelected(HWND main) {
        return ListSelection(main) == -1 && !IsEnabled(main, "cmdModify") &&
               !IsEnabled(main, "cmdDelete");
    }

    ProgramDriver program;
};

// The exe carries the window icon in every size, the banner, its manifest, its version and
// its licence.
TEST(ProgramFile, CarriesItsResources) {
    HMODULE exe = LoadLibraryExW(ProgramPath().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(exe, nullptr);
    const auto resource = [&](int id, const wchar_t* type) -> std::string_view {
        HRSRC found = FindResourceW(exe, MAKEINTRESOURCEW(id), type);
        if (!found) return {};
        const auto* data = static_cast<const char*>(LockResource(LoadResource(exe, found)));
        return {data, SizeofResource(exe, found)};
    };

    // An icon directory: 6 bytes of header, then 14 bytes per image whose first byte is its
    // width (0 for 256).
    const std::string_view icons = resource(1, MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    ASSERT_GE(icons.size(), 6u);
    std::set<int> widths;
    for (std::size_t entry = 6; entry + 14 <= icons.size(); entry += 14) {
        const int width = static_cast<unsigned char>(icons[entry]);
        widths.insert(width == 0 ? 256 : width);
    }
    EXPECT_EQ(widths, (std::set<int>{16, 24, 32, 48, 64, 128, 256}));

    // The banner at 100%, 150% and 200%.
    for (const auto& [id, width, height] :
         {std::tuple{2, 260, 96}, std::tuple{3, 390, 144}, std::tuple{4, 520, 192}}) {
        auto banner = static_cast<HBITMAP>(
            LoadImageW(exe, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
        ASSERT_NE(banner, nullptr) << id;
        BITMAP bitmap{};
        GetObjectW(banner, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, width);
        EXPECT_EQ(bitmap.bmHeight, height);
        EXPECT_EQ(bitmap.bmBitsPixel, 24);
        DeleteObject(banner);
    }

    const std::string_view manifest = resource(1, MAKEINTRESOURCEW(24));  // RT_MANIFEST
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
              std::string_view::npos);
    EXPECT_NE(manifest.find(">true/pm</dpiAware>"), std::string_view::npos);
    EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string_view::npos);
    FreeLibrary(exe);

    DWORD ignored = 0;
    std::vector<BYTE> info(GetFileVersionInfoSizeW(ProgramPath().c_str(), &ignored));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(GetFileVersionInfoW(ProgramPath().c_str(), 0, static_cast<DWORD>(info.size()),
                                    info.data()));
    wchar_t* version = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\FileVersion",
                               reinterpret_cast<void**>(&version), &length));
    EXPECT_EQ(std::wstring(version), Wide(build_settings::kVersion));
    wchar_t* copyright = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\LegalCopyright",
                               reinterpret_cast<void**>(&copyright), &length));
    EXPECT_EQ(std::wstring(copyright),
              L"Copyright (c) 2026 the Orvane Config developers. MIT License.");
}

// The two messages a start can show come before the main window, which then opens empty.
struct StartCase {
    const char* name;
    std::optional<std::vector<BYTE>> data;  // Data before the start; nullopt: no settings at all
    const wchar_t* message;
    std::vector<BYTE> dataAfter;
};

void PrintTo(const StartCase& row, std::ostream* out) { *out << row.name; }

class StartTest : public ProgramTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartTest, MessageComesBeforeAnEmptyMainWindow) {
    const StartCase& row = GetParam();
    if (row.data) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, L"Software\\Orvane", &key), ERROR_SUCCESS);
        RegSetValueExW(key, L"Data", 0, REG_BINARY, row.data->data(),
                       static_cast<DWORD>(row.data->size()));
        const DWORD moved = 1;
        RegSetValueExW(key, L"VC", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&moved), 4);
        RegCloseKey(key);
    }
    ASSERT_TRUE(program.Start());

    const auto box = program.WaitForMessageBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(program.FindWindowNow(ProgramDriver::kFormClass, ProgramDriver::kMainCaption),
              nullptr)
        << "the main window showed before the message";
    EXPECT_EQ(box->owner, nullptr) << "no window of the program is on the screen yet";
    EXPECT_EQ(box->text, row.message);
    EXPECT_EQ(box->title, kTitle);
    EXPECT_TRUE(box->hasOk);
    EXPECT_FALSE(box->hasYes || box->hasNo);
    ASSERT_TRUE(program.Answer(*box, IDOK));

    HWND main = program.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(ListItems(main).empty());
    EXPECT_TRUE(NothingSelected(main));
    for (const char* button : {"cmdAdd", "cmdSave", "cmdCancel", "Command1"}) {
        EXPECT_TRUE(IsEnabled(main, button)) << button;
    }
    EXPECT_EQ(settings::ReadBinary(L"Data"), row.dataAfter);
    EXPECT_EQ(settings::ReadDword(L"VC"), 1u);

    Click(main, "cmdCancel");
    EXPECT_EQ(program.WaitForExit(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Win32, StartTest,
    ::testing::Values(StartCase{"FirstStart", std::nullopt, kFirstRunNotice, {0}},
                      StartCase{"InvalidData",
                                std::vector<BYTE>{1, 2, 3, 4, 5},
                                L"Protected data is invalid. You have to re-add all accounts.",
                                {0, 0, 0, 0}}),
    [](const auto& row) { return std::string(row.param.name); });

// Every control where the window's description puts it, with its kind, text, state and
// keyboard order; checked on both windows of a running program.
void ExpectDrawnAsDescribed(HWND form, const FormDescription& description,
                            const std::vector<std::pair<const char*, const char*>>& labelsOf) {
    SCOPED_TRACE(std::string(description.name));
    EXPECT_EQ(TextOf(form), Wide(description.caption));
    const LONG_PTR style = GetWindowLongPtrW(form, GWL_STYLE);
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
    RECT client{};
    GetClientRect(form, &client);
    EXPECT_EQ(client.right, Pixels(description.clientWidth));
    EXPECT_EQ(client.bottom, Pixels(description.clientHeight));

    for (const ControlDescription& control : description.controls) {
        SCOPED_TRACE(std::string(control.name));
        HWND window = Control(form, control.name);
        ASSERT_NE(window, nullptr);
        RECT box{};
        GetWindowRect(window, &box);
        MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&box), 2);
        EXPECT_EQ(box.left, Pixels(control.left));
        EXPECT_EQ(box.top, Pixels(control.top));
        EXPECT_EQ(box.right, Pixels(control.left + control.width));
        EXPECT_EQ(box.bottom, Pixels(control.top + control.height));
        EXPECT_EQ(IsWindowEnabled(window) != 0, control.enabled);

        wchar_t className[64] = {};
        GetClassNameW(window, className, 64);
        const LONG_PTR controlStyle = GetWindowLongPtrW(window, GWL_STYLE);
        switch (control.kind) {
            case ControlKind::Label:
                EXPECT_STRCASEEQ(std::string(className, className + wcslen(className)).c_str(),
                                 "Static");
                EXPECT_EQ(TextOf(window), Wide(control.caption));
                break;
            case ControlKind::PictureBox:
                EXPECT_STRCASEEQ(std::string(className, className + wcslen(className)).c_str(),
                                 "Static");
                EXPECT_TRUE(controlStyle & SS_NOTIFY) << "the banner must report clicks";
                break;
            case ControlKind::PushButton:
                EXPECT_STRCASEEQ(std::string(className, className + wcslen(className)).c_str(),
                                 "Button");
                EXPECT_EQ(TextOf(window), Wide(control.caption));
                EXPECT_EQ(controlStyle & BS_TYPEMASK, control.name == description.defaultButton
                                                          ? BS_DEFPUSHBUTTON
                                                          : BS_PUSHBUTTON);
                break;
            case ControlKind::TextBox:
            case ControlKind::PasswordBox: {
                EXPECT_STRCASEEQ(std::string(className, className + wcslen(className)).c_str(),
                                 "Edit");
                const bool masked = control.kind == ControlKind::PasswordBox;
                EXPECT_EQ((controlStyle & ES_PASSWORD) != 0, masked);
                DWORD_PTR mask = 0;
                SendMessageTimeoutW(window, EM_GETPASSWORDCHAR, 0, 0, SMTO_NORMAL, 30000, &mask);
                EXPECT_EQ(mask, masked ? DWORD_PTR{L'*'} : DWORD_PTR{0});
                break;
            }
            case ControlKind::ListBox:
                EXPECT_STRCASEEQ(std::string(className, className + wcslen(className)).c_str(),
                                 "ListBox");
                // An owner-data list: it keeps no texts, and the program sorts what it draws.
                EXPECT_EQ(controlStyle & (LBS_NODATA | LBS_OWNERDRAWFIXED),
                          LONG_PTR{LBS_NODATA | LBS_OWNERDRAWFIXED});
                EXPECT_EQ(controlStyle & (LBS_SORT | LBS_HASSTRINGS), 0);
                EXPECT_TRUE(controlStyle & LBS_NOTIFY);
                EXPECT_EQ(controlStyle & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL), 0);
                break;
        }
    }

    // Tab order is the order of the children; labels take no focus.
    std::vector<std::pair<int, std::string_view>> expected;
    for (const ControlDescription& control : description.controls) {
        if (control.kind != ControlKind::Label)
            expected.emplace_back(control.tabIndex, control.name);
    }
    std::sort(expected.begin(), expected.end());
    std::vector<int> expectedIds;
    for (const auto& [tabIndex, name] : expected)
        expectedIds.push_back(GetDlgCtrlID(Control(form, name)));
    std::vector<int> tabStops;
    for (HWND child = GetWindow(form, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetWindowLongPtrW(child, GWL_STYLE) & WS_TABSTOP)
            tabStops.push_back(GetDlgCtrlID(child));
    }
    EXPECT_EQ(tabStops, expectedIds);

    // A screen reader names a box after the label just before it.
    for (const auto& [label, box] : labelsOf) {
        EXPECT_EQ(GetWindow(Control(form, label), GW_HWNDNEXT), Control(form, box))
            << label << " should come right before " << box;
    }
}

TEST_F(ProgramTest, WindowsAreDrawnAsDescribed) {
    HWND main = StartWith(program, {{u"Anna", u"a1"}});
    ExpectDrawnAsDescribed(main, frmMainDescription(), {{"Label1", "lst"}});
    EXPECT_TRUE(WaitUntil([&] { return program.FocusedWindow() == Control(main, "lst"); }))
        << "the list takes the focus first";

    // Away from the screen's edges, so that the dialog need not be moved to fit.
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    SetWindowPos(main, nullptr, width / 3, height / 3, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ASSERT_TRUE(WaitUntil([&] {
        RECT frame{};
        return GetWindowRect(main, &frame) && frame.left == width / 3;
    }));

    HWND dialog = OpenDialog(main);
    ExpectDrawnAsDescribed(dialog, frmLoginDescription(),
                           {{"Label1", "txtuser"}, {"Label2", "txtpass"}, {"Label3", "txtpass2"}});
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), main);
    EXPECT_FALSE(IsWindowEnabled(main)) << "the main window takes no input under the dialog";
    EXPECT_TRUE(WaitUntil([&] { return program.FocusedWindow() == Control(dialog, "txtuser"); }));

    // Centred over the main window.
    RECT outer{};
    RECT inner{};
    GetWindowRect(main, &outer);
    GetWindowRect(dialog, &inner);
    EXPECT_NEAR((inner.left + inner.right) / 2, (outer.left + outer.right) / 2, 1);
    EXPECT_NEAR((inner.top + inner.bottom) / 2, (outer.top + outer.bottom) / 2, 1);

    // Its close box cancels; the main window is usable and active again.
    PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(main) && program.ActiveWindow() == main; }));
    EXPECT_TRUE(ListShows(main, {L"Anna"}));
    Click(main, "cmdCancel");
    EXPECT_EQ(program.WaitForExit(), 0u);
}

TEST_F(ProgramTest, AddedAccountsAreListedSortedAndSavedInTheOrderAdded) {
    ASSERT_TRUE(program.Start());
    const auto notice = program.WaitForMessageBox();
    ASSERT_TRUE(notice.has_value());
    ASSERT_TRUE(program.Answer(*notice, IDOK));
    HWND main = program.WaitForMainWindow();
    ASSERT_NE(main, nullptr);

    AddAccount(main, L"bob", L"pw-bob");
    AddAccount(main, L"Zed", L"pw-zed");
    AddAccount(main, L"  Anna  ", L" spaced ");  // the login is trimmed, the password kept
    AddAccount(main, L"alice", L"pw-alice");
    // Sorted without regard to case, as the system's list does it.
    EXPECT_TRUE(WaitUntil([&] {
        return ListShows(main, {L"alice", L"Anna", L"bob", L"Zed"});
    })) << "list not refilled in sorted order";
    EXPECT_TRUE(SelectedInFocusedList(main, L"alice")) << "the account last added";

    Click(main, "cmdSave");
    EXPECT_EQ(program.WaitForExit(), 0u);
    EXPECT_EQ(settings::StoredAccounts(), (Accounts{{u"bob", u"pw-bob"},
                                                    {u"Zed", u"pw-zed"},
                                                    {u"Anna", u" spaced "},
                                                    {u"alice", u"pw-alice"}}));
    EXPECT_EQ(settings::ReadDword(L"DataVersion"), 1u);

    // The next start shows them again, with no message first.
    ProgramDriver next;
    ASSERT_TRUE(next.Start());
    HWND again = next.WaitForMainWindow();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(next.MessageBoxNow().has_value());
    EXPECT_TRUE(ListShows(again, {L"alice", L"Anna", L"bob", L"Zed"}));
    EXPECT_TRUE(NothingSelected(again));
    Click(again, "cmdCancel");
    EXPECT_EQ(next.WaitForExit(), 0u);
}

TEST_F(ProgramTest, DialogRefusesBadInputOneMessageAtATimeAndStaysOpen) {
    HWND main = StartWith(program, {{u"Anna", u"a1"}});
    const auto before = settings::ReadBinary(L"Data");
    HWND dialog = OpenDialog(main);

    struct Case {
        const wchar_t *login, *password, *retyped, *message, *loginShownAfter;
    };
    const Case cases[] = {
        {L"   ", L"x", L"x", L"Login missing. Without loginname, no auto-login.....", L"   "},
        {L" new ", L"a", L"b", L"The passwords did not match.", L"new"},
        {L"new", L" a", L"a", L"The passwords did not match.", L"new"},
        {L"new", L"Secret", L"secret", L"The passwords did not match.", L"new"},
        {L"new", L"  ", L"  ", L"Password field is empty...", L"new"},
        {L"new", L"a", L"", L"'Retype Password' field is empty...", L"new"},
        {L" ANNA", L"a", L"a", L"Account ANNA already saved for autologin.", L"ANNA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.message, c.message + wcslen(c.message)));
        Fill(dialog, c.login, c.password, c.retyped);
        Click(dialog, "Command2");
        ExpectWarning(dialog, c.message);
        EXPECT_TRUE(IsWindow(dialog)) << "the dialog closed after a refused OK";
        EXPECT_EQ(TextOf(Control(dialog, "txtuser")), c.loginShownAfter);
    }

    Click(dialog, "Command1");  // Cancel
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
    EXPECT_TRUE(ListShows(main, {L"Anna"}));
    Click(main, "cmdSave");
    EXPECT_EQ(program.WaitForExit(), 0u);
    EXPECT_EQ(settings::ReadBinary(L"Data"), before) << "the table changed";
}

// What the system's own sorted list makes of `logins` added one by one, in this order.
Items SortedBySystemList(const std::vector<std::wstring>& logins) {
    HWND list = CreateWindowExW(0, L"LISTBOX", nullptr, WS_POPUP | LBS_SORT | LBS_HASSTRINGS, 0, 0,
                                100, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    for (const std::wstring& login : logins) {
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(login.c_str()));
    }
    Items items;
    const auto count = static_cast<WPARAM>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (WPARAM i = 0; i < count; ++i) {
        std::wstring text(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)), L'\0');
        SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
        items.push_back(text);
    }
    DestroyWindow(list);
    return items;
}

int CompareAsTheListDoes(const std::wstring& a, const std::wstring& b) {
    return CompareStringW(GetUserDefaultLCID(), NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1);
}

// `shown` holds the items of `system`, the system list's own order, place by place, except that
// items the list's comparison holds equal may stand in another order among themselves: there
// the system list's order comes from the path of its search, and ours is the table's, `logins`.
void ExpectOrderOfTheSystemList(const Items& shown, const Items& system,
                                const std::vector<std::wstring>& logins) {
    ASSERT_EQ(shown.size(), system.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (CompareAsTheListDoes(shown[i], system[i]) != CSTR_EQUAL) {
            ADD_FAILURE() << "place " << i << " is not the system list's";
            return;
        }
    }
    // Each run of equal items, against the logins of that run in table order.
    std::vector<std::size_t> runStarts;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (i == 0 || CompareAsTheListDoes(shown[i - 1], shown[i]) != CSTR_EQUAL) {
            runStarts.push_back(i);
        }
    }
    std::vector<Items> inTableOrder(runStarts.size());
    for (const std::wstring& login : logins) {
        const auto run =
            std::upper_bound(runStarts.begin(), runStarts.end(), login,
                             [&](const std::wstring& text, std::size_t start) {
                                 return CompareAsTheListDoes(text, shown[start]) == CSTR_LESS_THAN;
                             }) -
            runStarts.begin() - 1;
        ASSERT_GE(run, 0);
        inTableOrder[static_cast<std::size_t>(run)].push_back(login);
    }
    for (std::size_t r = 0; r < runStarts.size(); ++r) {
        const std::size_t end = r + 1 < runStarts.size() ? runStarts[r + 1] : shown.size();
        EXPECT_EQ(Items(shown.begin() + static_cast<std::ptrdiff_t>(runStarts[r]),
                        shown.begin() + static_cast<std::ptrdiff_t>(end)),
                  inTableOrder[r])
            << "equal items at " << runStarts[r] << " not in table order";
    }
}

TEST_F(ProgramTest, AFewThousandAccountsAreListedInTheSystemListsOwnOrder) {
    // Letter case, accents, hyphens and apostrophes (which the system's order weighs lightly),
    // digits and punctuation, and logins that differ only in case, in a shuffled table.
    const std::vector<std::wstring> stems = {
        L"anna",    L"Anna",     L"ANNA",  L"\u00e9lise", L"Elise", L"elise",
        L"co-op",   L"coop",     L"co'op", L"Co_op",      L"bob.1", L"bob1",
        L"bob-1",   L"zo\u00eb", L"zoe",   L"\u00c6on",   L"aeon",  L"stra\u00dfe",
        L"strasse", L"10x",      L"9x",    L"x y",        L"xy",    L"\u0141ukasz"};
    std::vector<std::wstring> logins;
    std::mt19937 random(11);
    for (int i = 0; i < 3000; ++i) {
        logins.push_back(stems[random() % stems.size()] + std::to_wstring(random() % 40));
    }
    Accounts stored;
    for (const std::wstring& login : logins) {
        stored.emplace_back(std::u16string(login.begin(), login.end()), u"pw");
    }
    HWND main = StartWith(program, stored);

    const Items expected = SortedBySystemList(logins);
    ExpectOrderOfTheSystemList(ListItems(main), expected, logins);
    EXPECT_TRUE(NothingSelected(main));

    ASSERT_TRUE(SelectItem(main, expected.front()));
    ASSERT_TRUE(WaitUntil([&] { return IsEnabled(main, "cmdDelete"); }));
    Click(main, "cmdDelete");
    // Delete blanks the first entry in table order that matches without regard to case.
    const std::u16string selected(expected.front().begin(), expected.front().end());
    std::vector<std::wstring> left = logins;
    left.erase(std::find_if(left.begin(), left.end(), [&](const std::wstring& login) {
        return LowerCaseLogin(std::u16string(login.begin(), login.end())) ==
               LowerCaseLogin(selected);
    }));
    const Items afterDelete = SortedBySystemList(left);
    EXPECT_TRUE(SelectedInFocusedList(main, afterDelete.front())) << "the next one";
    ExpectOrderOfTheSystemList(ListItems(main), afterDelete, left);
    Click(main, "cmdCancel");
    EXPECT_EQ(program.WaitForExit(), 0u);
}

// Whether the selected row lies wholly inside the list's window.
bool SelectionInView(HWND main) {
    HWND list = Control(main, "lst");
    const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
    RECT row{};
    RECT client{};
    return selected >= 0 &&
           SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(selected),
                        reinterpret_cast<LPARAM>(&row)) != LB_ERR &&
           GetClientRect(list, &client) && row.top >= client.top && row.bottom <= client.bottom;
}

TEST_F(ProgramTest, AFewHundredAccountsKeepTheActedOnAccountSelectedAndInView) {
    // Shuffled, with two logins equal but for case: "twin" first in table order, "Twin" later.
    std::vector<std::wstring> logins;
    for (int i = 0; i < 300; ++i) {
        wchar_t name[16];
        swprintf(name, 16, L"user%03d", i * 7 % 300);
        logins.emplace_back(name);
    }
    logins.insert(logins.begin() + 10, L"twin");
    logins.emplace_back(L"Twin");
    Accounts stored;
    for (const std::wstring& login : logins) {
        stored.emplace_back(std::u16string(login.begin(), login.end()),
                            login == L"twin" ? u"first" : u"pw");
    }
    HWND main = StartWith(program, stored);
    ExpectOrderOfTheSystemList(ListItems(main), SortedBySystemList(logins), logins);
    EXPECT_TRUE(NothingSelected(main));

    // Added amid the list, renamed from near its end to its top, deleted from its middle: each
    // time the account is selected where it now is, and scrolled to.
    AddAccount(main, L"user150a", L"pw");
    EXPECT_TRUE(SelectedInFocusedList(main, L"user150a"));
    EXPECT_TRUE(SelectionInView(main));
    ASSERT_TRUE(SelectItem(main, L"user290"));
    HWND dialog = OpenDialog(main, "cmdModify");
    Fill(dialog, L"aaa", L"pw", L"pw");
    Click(dialog, "Command2");
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
    EXPECT_TRUE(SelectedInFocusedList(main, L"aaa"));
    EXPECT_EQ(ListSelection(main), 0);
    EXPECT_TRUE(SelectionInView(main));
    ASSERT_TRUE(SelectItem(main, L"user200"));
    Click(main, "cmdDelete");
    EXPECT_TRUE(SelectedInFocusedList(main, L"user201")) << "the next one";
    EXPECT_TRUE(SelectionInView(main));

    // Either row of the equal logins acts on the first of them in table order.
    ASSERT_TRUE(SelectItem(main, L"Twin"));
    dialog = OpenDialog(main, "cmdModify");
    EXPECT_EQ(TextOf(Control(dialog, "txtuser")), L"twin");
    Click(dialog, "Command1");
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
    ASSERT_TRUE(SelectItem(main, L"Twin"));
    Click(main, "cmdDelete");
    EXPECT_TRUE(WaitUntil([&] {
        const Items items = ListItems(main);
        return std::count(items.begin(), items.end(), L"Twin") == 1 &&
               std::count(items.begin(), items.end(), L"twin") == 0;
    })) << "the first in table order deleted";
    Click(main, "cmdCancel");
    EXPECT_EQ(program.WaitForExit(), 0u);
}

TEST_F(ProgramTest, ModifyAndDeleteActOnTheSelectedAccount) {
    HWND main = StartWith(program, {{u"carl", u"c1"}, {u"bob", u"b1"}, {u"Anna", u"a1"}});
    EXPECT_TRUE(ListShows(main, {L"Anna", L"bob", L"carl"}));
    EXPECT_TRUE(NothingSelected(main));

    ASSERT_TRUE(SelectItem(main, L"bob"));
    EXPECT_TRUE(WaitUntil([&] {
        return IsEnabled(main, "cmdModify") && IsEnabled(main, "cmdDelete");
    })) << "a selection enables Modify and Delete";
    HWND dialog = OpenDialog(main, "cmdModify");
    EXPECT_EQ(TextOf(Control(dialog, "txtuser")), L"bob");
    Fill(dialog, L"Bobby", L"b2", L"b2");
    Click(dialog, "Command2");
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
    EXPECT_TRUE(WaitUntil([&] { return ListShows(main, {L"Anna", L"Bobby", L"carl"}); }));
    EXPECT_TRUE(SelectedInFocusedList(main, L"Bobby"));

    ASSERT_TRUE(SelectItem(main, L"Anna"));
    ASSERT_TRUE(WaitUntil([&] { return IsEnabled(main, "cmdDelete"); }));
    Click(main, "cmdDelete");
    EXPECT_TRUE(WaitUntil([&] { return ListShows(main, {L"Bobby", L"carl"}); }));
    EXPECT_TRUE(SelectedInFocusedList(main, L"Bobby")) << "the next one";
    EXPECT_FALSE(program.MessageBoxNow().has_value()) << "Delete asks nothing";

    Click(main, "cmdSave");
    EXPECT_EQ(program.WaitForExit(), 0u);
    EXPECT_EQ(settings::StoredAccounts(), (Accounts{{u"carl", u"c1"}, {u"Bobby", u"b2"}}));
}

// The user's close command, by the close box or by Alt+F4, asks "Save Settings?"; Yes saves,
// No leaves the stored list as it was.
struct CloseCase {
    const char* name;
    bool altF4;  // else the close box
    bool yes;
};

void PrintTo(const CloseCase& row, std::ostream* out) { *out << row.name; }

class CloseBoxTest : public ProgramTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseBoxTest, AsksWhetherToSave) {
    const CloseCase& row = GetParam();
    HWND main = StartWith(program, {{u"Anna", u"a1"}});
    const auto before = settings::ReadBinary(L"Data");
    AddAccount(main, L"bob", L"b1");
    ASSERT_TRUE(WaitUntil([&] { return ListShows(main, {L"Anna", L"bob"}); }));

    if (row.altF4) {
        // On the focused control, with the Alt key down, as the keyboard sends it.
        PostMessageW(Control(main, "lst"), WM_SYSKEYDOWN, VK_F4, static_cast<LPARAM>(0x203E0001));
    } else {
        PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    const auto box = program.WaitForMessageBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->owner, main);
    EXPECT_EQ(box->text, L"Save Settings?");
    EXPECT_EQ(box->title, kTitle);
    EXPECT_TRUE(box->hasYes && box->hasNo);
    EXPECT_FALSE(box->hasOk);
    EXPECT_EQ(box->defaultButton, IDYES);
    ASSERT_TRUE(program.Answer(*box, row.yes ? IDYES : IDNO));

    EXPECT_EQ(program.WaitForExit(), 0u);
    if (row.yes) {
        EXPECT_EQ(settings::StoredAccounts(), (Accounts{{u"Anna", u"a1"}, {u"bob", u"b1"}}));
    } else {
        EXPECT_EQ(settings::ReadBinary(L"Data"), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Win32, CloseBoxTest,
                         ::testing::Values(CloseCase{"Yes", false, true},
                                           CloseCase{"No", false, false},
                                           CloseCase{"AltF4No", true, false}),
                         [](const auto& row) { return std::string(row.param.name); });

// Another program saves while the window is open: Save keeps its changes beside the window's,
// and asks only about an account both changed (Cancel the default, writing nothing and keeping
// the window); Yes keeps the window's version.
TEST_F(ProgramTest, ASaveMergesWhatAnotherProgramSavedAndAsksOnlyAboutAConflict) {
    HWND main = StartWith(program, {{u"Anna", u"a1"}});
    AddAccount(main, L"bob", L"b1");
    ASSERT_TRUE(WaitUntil([&] { return ListShows(main, {L"Anna", L"bob"}); }));
    ASSERT_TRUE(SelectItem(main, L"Anna"));
    ASSERT_TRUE(WaitUntil([&] { return IsEnabled(main, "cmdDelete"); }));
    Click(main, "cmdDelete");
    ASSERT_TRUE(WaitUntil([&] { return ListShows(main, {L"bob"}); }));
    settings::WriteAccounts({{u"Anna", u"a2"}, {u"cleo", u"c1"}});

    Click(main, "cmdSave");
    const auto box = program.WaitForMessageBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->owner, main);
    EXPECT_EQ(box->text,
              L"These accounts were changed both here and by another program since Orvane Config "
              L"started: Anna. Keep the versions from this window?");
    EXPECT_EQ(box->title, kTitle);
    EXPECT_TRUE(box->hasYes && box->hasNo && box->hasCancel);
    EXPECT_FALSE(box->hasOk);
    EXPECT_EQ(box->defaultButton, IDCANCEL);
    ASSERT_TRUE(program.Answer(*box, IDCANCEL));

    EXPECT_TRUE(ListShows(main, {L"bob"}));
    EXPECT_EQ(settings::StoredAccounts(), (Accounts{{u"Anna", u"a2"}, {u"cleo", u"c1"}}))
        << "Cancel writes nothing";
    Click(main, "cmdSave");
    const auto again = program.WaitForMessageBox();
    ASSERT_TRUE(again.has_value()) << "asked again";
    ASSERT_TRUE(program.Answer(*again, IDYES));
    EXPECT_EQ(program.WaitForExit(), 0u);
    EXPECT_EQ(settings::StoredAccounts(), (Accounts{{u"cleo", u"c1"}, {u"bob", u"b1"}}))
        << "Anna deleted as in the window, cleo kept, bob added";
}

// `Orvane_Config.com add carol` run, as a script would, while the window is open; its end status.
DWORD AddThroughTheConsoleProgram(const char* password) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE inRead = nullptr, inWrite = nullptr;
    if (!CreatePipe(&inRead, &inWrite, &inherit, 0)) return 1;
    SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    const HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherit, OPEN_EXISTING, 0, nullptr);
    PROCESS_INFORMATION started{};
    const bool ok = StartWithHandles(ConsoleProgramPath(), L"add carol", inRead, nul, nul,
                                     CREATE_NO_WINDOW, started);
    CloseHandle(inRead);
    CloseHandle(nul);
    DWORD status = 1;
    if (ok) {
        DWORD written = 0;
        WriteFile(inWrite, password, static_cast<DWORD>(std::strlen(password)), &written, nullptr);
        CloseHandle(inWrite);
        WaitForSingleObject(started.hProcess, 120000);
        GetExitCodeProcess(started.hProcess, &status);
        CloseHandle(started.hProcess);
        CloseHandle(started.hThread);
    } else {
        CloseHandle(inWrite);
    }
    return status;
}

// A command adds carol while the window, open, adds bob: the save keeps both, asking nothing,
// whether Save or the close box's Yes saves.
class CommandBesideTheWindowTest : public ProgramTest,
                                   public ::testing::WithParamInterface<bool> {};

TEST_P(CommandBesideTheWindowTest, ItsChangeIsKeptByTheWindowsSave) {
    const bool closeBox = GetParam();
    HWND main = StartWith(program, {{u"Anna", u"a1"}});
    AddAccount(main, L"bob", L"b1");
    ASSERT_TRUE(WaitUntil([&] { return ListShows(main, {L"Anna", L"bob"}); }));
    ASSERT_EQ(AddThroughTheConsoleProgram("c1\n"), 0u);
    ASSERT_EQ(settings::StoredAccounts(), (Accounts{{u"Anna", u"a1"}, {u"carol", u"c1"}}));

    if (closeBox) {
        PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
        const auto box = program.WaitForMessageBox();
        ASSERT_TRUE(box.has_value());
        EXPECT_EQ(box->text, L"Save Settings?");
        ASSERT_TRUE(program.Answer(*box, IDYES));
    } else {
        Click(main, "cmdSave");
    }
    EXPECT_EQ(program.WaitForExit(), 0u) << "no question about the command's change";
    EXPECT_EQ(settings::StoredAccounts(),
              (Accounts{{u"Anna", u"a1"}, {u"carol", u"c1"}, {u"bob", u"b1"}}));
}

INSTANTIATE_TEST_SUITE_P(Win32, CommandBesideTheWindowTest, ::testing::Values(false, true),
                         [](const auto& row) { return row.param ? "CloseBox" : "Save"; });

// Cancel, the end of the session and a close asked for by another program (a bare WM_CLOSE,
// as Task Manager's End task or taskkill send it) all end the program without a question and
// unsaved.
TEST_F(ProgramTest, OtherEndingsAskNothingAndWriteNothing) {
    enum class Ending { Cancel, SessionEnd, OtherProgram };
    for (const auto& [ending, name] :
         {std::pair{Ending::Cancel, "Cancel"}, std::pair{Ending::SessionEnd, "session end"},
          std::pair{Ending::OtherProgram, "WM_CLOSE from elsewhere"}}) {
        SCOPED_TRACE(name);
        ProgramDriver driver;
        HWND main = StartWith(driver, {{u"Anna", u"a1"}, {u"bob", u"b1"}});
        const auto before = settings::ReadBinary(L"Data");
        ASSERT_TRUE(SelectItem(main, L"Anna"));
        ASSERT_TRUE(WaitUntil([&] { return IsEnabled(main, "cmdDelete"); }));
        Click(main, "cmdDelete");
        ASSERT_TRUE(WaitUntil([&] { return ListShows(main, {L"bob"}); }));

        switch (ending) {
            case Ending::Cancel:
                Click(main, "cmdCancel");
                break;
            case Ending::SessionEnd: {
                DWORD_PTR allowed = 0;
                SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL,
                                    30000, &allowed);
                EXPECT_EQ(allowed, DWORD_PTR{TRUE});
                PostMessageW(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
                break;
            }
            case Ending::OtherProgram:
                PostMessageW(main, WM_CLOSE, 0, 0);
                break;
        }
        std::optional<MessageBoxSeen> box;
        ASSERT_TRUE(WaitUntil([&] {
            box = driver.MessageBoxNow();
            return box.has_value() || WaitForSingleObject(driver.Process(), 0) == WAIT_OBJECT_0;
        }));
        EXPECT_FALSE(box.has_value())
            << "asked: " << std::string(box->text.begin(), box->text.end());
        EXPECT_EQ(driver.WaitForExit(), 0u);
        EXPECT_EQ(settings::ReadBinary(L"Data"), before);
        EXPECT_FALSE(settings::ReadDword(L"DataVersion").has_value());
    }
}

// For one test, the user's browser for https: addresses is the URL recorder. Windows takes it
// from the user's classes; Wine reads only the machine's, which are put back afterwards.
class BrowserStandIn {
  public:
    explicit BrowserStandIn(const std::wstring& log) {
        SetEnvironmentVariableW(L"ORVANE_URL_LOG", log.c_str());  // inherited down to the browser
        const std::wstring command = L"\"" + UrlRecorderPath() + L"\" \"%1\"";
        Set(HKEY_CURRENT_USER, command);
        if (UnderWine()) {
            machineBefore_ = Get(HKEY_LOCAL_MACHINE);
            Set(HKEY_LOCAL_MACHINE, command);
        }
    }
    ~BrowserStandIn() {
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\https");
        if (machineBefore_) Set(HKEY_LOCAL_MACHINE, *machineBefore_);
    }
    BrowserStandIn(const BrowserStandIn&) = delete;
    BrowserStandIn& operator=(const BrowserStandIn&) = delete;

    static bool AnyRunning() {
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        bool found = false;
        for (BOOL more = Process32FirstW(snapshot, &entry); more && !found;
             more = Process32NextW(snapshot, &entry)) {
            found = _wcsicmp(entry.szExeFile, L"win32_url_recorder.exe") == 0;
        }
        CloseHandle(snapshot);
        return found;
    }

  private:
    static constexpr wchar_t kCommandKey[] = L"Software\\Classes\\https\\shell\\open\\command";

    static bool UnderWine() {
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll && GetProcAddress(ntdll, "wine_get_version");
    }
    static std::optional<std::wstring> Get(HKEY root) {
        wchar_t value[1024] = {};
        DWORD size = sizeof value;
        if (RegGetValueW(root, kCommandKey, nullptr, RRF_RT_REG_SZ, nullptr, value, &size) !=
            ERROR_SUCCESS) {
            return std::nullopt;
        }
        return std::wstring(value);
    }
    static void Set(HKEY root, const std::wstring& command) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(root, kCommandKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS) {
            return;
        }
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }

    std::optional<std::wstring> machineBefore_;
};

// The banner opens the maker's page in the user's browser, once per run however often it is
// clicked. The shell that opens it is loaded by the first click, not with the program.
TEST_F(ProgramTest, BannerOpensTheWebPageOncePerRun) {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    const std::wstring log = std::wstring(folder) + L"orvane-opened-pages.txt";
    DeleteFileW(log.c_str());
    BrowserStandIn browser(log);

    HWND main = StartWith(program, {{u"Anna", u"a1"}});
    ASSERT_TRUE(program.HasLoaded(L"user32.dll"));  // the program's modules can be read
    EXPECT_FALSE(program.HasLoaded(L"shell32.dll"));
    HWND banner = Control(main, "Picture1");
    for (int click = 0; click < 3; ++click) {
        PostMessageW(banner, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageW(banner, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    }
    // Posted after the clicks, the arrow key selects an item once all of them have been handled.
    PressKey(Control(main, "lst"), VK_DOWN);
    ASSERT_TRUE(WaitUntil([&] { return ListSelection(main) >= 0; }));
    Click(main, "cmdCancel");
    EXPECT_EQ(program.WaitForExit(), 0u);
    ASSERT_TRUE(WaitUntil([] { return !BrowserStandIn::AnyRunning(); }));

    std::vector<std::string> opened;
    std::ifstream file{std::filesystem::path(log)};
    for (std::string line; std::getline(file, line);) opened.push_back(line);
    const std::wstring website = Wide(build_settings::kWebsite);
    EXPECT_EQ(opened, std::vector<std::string>{std::string(website.begin(), website.end())});
    file.close();
    DeleteFileW(log.c_str());
}

// An access key as the keyboard gives it with Alt held: the character, as a system key.
void PressAltKey(HWND window, wchar_t letter) {
    PostMessageW(window, WM_SYSCHAR, letter, static_cast<LPARAM>(1 | (1 << 29)));
}

void TypeInto(HWND window, const std::wstring& text) {
    for (const wchar_t c : text) PostMessageW(window, WM_CHAR, c, 1);
}

// The keyboard alone: Tab walks each window in the order it is drawn, typing selects in the
// list, Delete deletes and selects the next, Enter and a double click modify, Alt with a key
// presses its button or moves to its box, Enter is OK and Esc Cancel in the dialog, and Esc in
// the main window asks as its close box does.
TEST_F(ProgramTest, TheKeyboardAloneWorksBothWindows) {
    HWND main =
        StartWith(program, {{u"carl", u"c"}, {u"bob", u"b"}, {u"anna", u"a"}, {u"bert", u"t"}});
    HWND list = Control(main, "lst");
    ASSERT_TRUE(WaitUntil([&] { return program.FocusedWindow() == list; }));
    const auto focusIs = [&](HWND form, std::string_view name) {
        return WaitUntil([&] { return program.FocusedWindow() == Control(form, name); });
    };
    const auto selected = [&](const std::wstring& item) {
        return WaitUntil([&] {
            const Items items = ListItems(main);
            const int at = ListSelection(main);
            return at >= 0 && static_cast<std::size_t>(at) < items.size() &&
                   items[static_cast<std::size_t>(at)] == item && IsEnabled(main, "cmdModify");
        });
    };

    const std::string_view mainOrder[] = {"cmdAdd",    "cmdModify", "cmdDelete", "cmdSave",
                                          "cmdCancel", "Command1",  "Picture1",  "lst"};
    TypeInto(list, L"bo");
    ASSERT_TRUE(selected(L"bob")) << "typing selects by the first letters";
    for (const std::string_view name : mainOrder) {
        PressKey(program.FocusedWindow(), VK_TAB);
        EXPECT_TRUE(focusIs(main, name)) << "Tab did not reach " << name;
    }

    // Enter on a focused button presses it; the focus comes back to the list after.
    PressKey(list, VK_TAB);
    ASSERT_TRUE(focusIs(main, "cmdAdd"));
    PressKey(Control(main, "cmdAdd"), VK_RETURN);
    HWND added = program.WaitForDialog();
    ASSERT_NE(added, nullptr);
    PressKey(Control(added, "txtuser"), VK_ESCAPE);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(added); }));
    EXPECT_TRUE(selected(L"bob"));
    EXPECT_TRUE(focusIs(main, "lst"));

    PressKey(list, VK_DELETE);
    ASSERT_TRUE(WaitUntil([&] { return ListShows(main, {L"anna", L"bert", L"carl"}); }));
    EXPECT_TRUE(selected(L"carl")) << "the next account is selected";

    PressKey(list, VK_RETURN);
    HWND dialog = program.WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(TextOf(Control(dialog, "txtuser")), L"carl");
    const std::string_view dialogOrder[] = {"txtpass", "txtpass2", "Command1", "Command2",
                                            "txtuser"};
    ASSERT_TRUE(focusIs(dialog, "txtuser"));
    for (const std::string_view name : dialogOrder) {
        PressKey(program.FocusedWindow(), VK_TAB);
        EXPECT_TRUE(focusIs(dialog, name)) << "Tab did not reach " << name;
    }
    PressAltKey(program.FocusedWindow(), L'r');
    EXPECT_TRUE(focusIs(dialog, "txtpass2")) << "Alt+R moves to the retype box";
    PressKey(program.FocusedWindow(), VK_ESCAPE);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); })) << "Esc cancels";
    EXPECT_TRUE(selected(L"carl"));
    EXPECT_TRUE(focusIs(main, "lst"));

    // A double click opens Modify; Enter in a box presses OK, with its checks.
    RECT box{};
    SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&box));
    const LPARAM centre = MAKELPARAM((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, centre);
    PostMessageW(list, WM_LBUTTONUP, 0, centre);
    PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, centre);
    PostMessageW(list, WM_LBUTTONUP, 0, centre);
    dialog = program.WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(TextOf(Control(dialog, "txtuser")), L"anna");
    Fill(dialog, L"anne", L"x", L"y");
    PressKey(Control(dialog, "txtpass2"), VK_RETURN);
    ExpectWarning(dialog, L"The passwords did not match.");
    Type(dialog, "txtpass2", L"x");
    PressKey(Control(dialog, "txtpass2"), VK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
    EXPECT_TRUE(selected(L"anne")) << "the changed account is selected";

    PressAltKey(list, L'a');
    dialog = program.WaitForDialog();
    ASSERT_NE(dialog, nullptr) << "Alt+A presses Add";
    PressKey(Control(dialog, "txtuser"), VK_ESCAPE);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));

    PressKey(list, VK_ESCAPE);
    const auto question = program.WaitForMessageBox();
    ASSERT_TRUE(question.has_value()) << "Esc asks as the close box does";
    EXPECT_EQ(question->text, L"Save Settings?");
    ASSERT_TRUE(program.Answer(*question, IDNO));
    EXPECT_EQ(program.WaitForExit(), 0u);
    EXPECT_EQ(settings::StoredAccounts(),
              (Accounts{{u"carl", u"c"}, {u"bob", u"b"}, {u"anna", u"a"}, {u"bert", u"t"}}));

    // Alt+S saves what the keys changed.
    ProgramDriver again;
    main = StartWith(again, {{u"anna", u"a"}, {u"bob", u"b"}});
    list = Control(main, "lst");
    TypeInto(list, L"b");
    ASSERT_TRUE(WaitUntil([&] { return ListSelection(main) == 1; }));
    PressKey(list, VK_DELETE);
    PressAltKey(list, L's');
    EXPECT_EQ(again.WaitForExit(), 0u);
    EXPECT_EQ(settings::StoredAccounts(), (Accounts{{u"anna", u"a"}}));
}

// Two windows on one user's settings: the later save would silently replace the earlier one's
// list. A second start brings the first forward and ends; it neither shows a window of its own
// nor reads or writes the registry, which each case empties behind the first (so that any load
// would write the first-run marker and show the notice).
class OneCopyTest : public ProgramTest {
  protected:
    // Expects `copy` to end with exit code 0 without ever showing a window.
    static void ExpectEndsWithoutAWindow(ProgramDriver& copy) {
        bool shown = false;
        EXPECT_TRUE(WaitUntil([&] {
            for (HWND window : copy.TopLevelWindows()) shown = shown || IsWindowVisible(window);
            return WaitForSingleObject(copy.Process(), 0) == WAIT_OBJECT_0;
        })) << "the second copy is still running";
        EXPECT_FALSE(shown) << "the second copy showed a window";
        EXPECT_EQ(copy.WaitForExit(0ms), 0u);
    }

    static void ExpectNothingWritten() {
        EXPECT_EQ(settings::ReadBinary(L"Data"), std::nullopt);
        EXPECT_EQ(settings::ReadDword(L"VC"), std::nullopt);
    }
};

TEST_F(OneCopyTest, ASecondStartRestoresTheMinimisedFirstAndEndsWithoutReadingTheStore) {
    HWND main = StartWith(program, {{u"alice", u"a"}});
    ShowWindow(main, SW_MINIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(main) != FALSE; }));
    settings::Reset();

    ProgramDriver second;
    ASSERT_TRUE(second.Start());
    ExpectEndsWithoutAWindow(second);
    EXPECT_TRUE(WaitUntil([&] { return !IsIconic(main) && IsWindowVisible(main); }))
        << "the first window was not restored";
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == main; }));
    ExpectNothingWritten();

    Click(main, "cmdCancel");
    EXPECT_EQ(program.WaitForExit(), 0u);
}

// Its window is still hidden behind the first-run notice: the notice comes forward.
TEST_F(OneCopyTest, ASecondStartDuringTheFirstsNoticeEndsQuietly) {
    ASSERT_TRUE(program.Start());
    const auto notice = program.WaitForMessageBox();
    ASSERT_TRUE(notice.has_value());
    ASSERT_EQ(notice->text, kFirstRunNotice);
    settings::Reset();

    ProgramDriver second;
    ASSERT_TRUE(second.Start());
    ExpectEndsWithoutAWindow(second);
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == notice->window; }));
    ExpectNothingWritten();

    ASSERT_TRUE(program.Answer(*notice, IDOK));
    HWND main = program.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    Click(main, "cmdCancel");
    EXPECT_EQ(program.WaitForExit(), 0u);
}

// The program's claim: a mutex in the logon session named for the user, owned by the first copy.
// Held here by the test, it stands for a first copy whose window cannot be found.
TEST_F(OneCopyTest, AFirstCopyThatCannotBeFoundIsReportedAndNothingIsWritten) {
    wchar_t user[257] = {};
    DWORD size = 257;
    ASSERT_TRUE(GetUserNameW(user, &size));
    HANDLE claim =
        CreateMutexW(nullptr, TRUE, (L"Local\\Orvane_Config." + std::wstring(user)).c_str());
    ASSERT_NE(claim, nullptr);

    ASSERT_TRUE(program.Start());
    const auto box = program.WaitForMessageBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, L"Orvane Config is already open.");
    EXPECT_EQ(box->title, kTitle);
    EXPECT_EQ(box->owner, nullptr);
    EXPECT_TRUE(box->hasOk);
    EXPECT_FALSE(box->hasYes || box->hasNo);
    EXPECT_EQ(program.FindWindowNow(ProgramDriver::kFormClass, ProgramDriver::kMainCaption),
              nullptr);
    ASSERT_TRUE(program.Answer(*box, IDOK));
    EXPECT_EQ(program.WaitForExit(), 0u);
    ExpectNothingWritten();

    ReleaseMutex(claim);
    CloseHandle(claim);
}

TEST_F(OneCopyTest, AKilledCopyLeavesNothingThatBlocksTheNextStart) {
    StartWith(program, {{u"alice", u"a"}});
    ASSERT_TRUE(TerminateProcess(program.Process(), 9));
    ASSERT_EQ(program.WaitForExit(), 9u);

    ProgramDriver next;
    HWND main = StartWith(next, {{u"alice", u"a"}});
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(ListShows(main, {L"alice"}));
    Click(main, "cmdCancel");
    EXPECT_EQ(next.WaitForExit(), 0u);
}

// Started at the same moment, exactly one copy opens: the other finds it and ends.
TEST_F(OneCopyTest, OfTwoStartsAtOnceExactlyOneOpens) {
    settings::WriteAccounts({{u"alice", u"a"}});
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ProgramDriver copies[2];
        ASSERT_TRUE(copies[0].Start());
        ASSERT_TRUE(copies[1].Start());
        const HANDLE processes[] = {copies[0].Process(), copies[1].Process()};
        const DWORD ended = WaitForMultipleObjects(2, processes, FALSE, 60000) - WAIT_OBJECT_0;
        ASSERT_LT(ended, 2u) << "neither copy ended";
        ProgramDriver& opened = copies[1 - ended];
        EXPECT_EQ(copies[ended].WaitForExit(0ms), 0u);
        HWND main = opened.WaitForMainWindow();
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(ListShows(main, {L"alice"}));
        Click(main, "cmdCancel");
        EXPECT_EQ(opened.WaitForExit(), 0u);
    }
}

}  // namespace
}  // namespace orvane::testing
