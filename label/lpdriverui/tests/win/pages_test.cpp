// The plug-in's pages end to end through the test host: the advanced settings page of the
// document properties, and the status and About pages of the printer properties. The status
// page reads a printer of Wine's spooler; the About page and the DEVMODE defaults read files
// of the printer driver directory. Both are shared by the prefix's tests (RESOURCE_LOCK
// spooler-<lang>) and are left as they were found.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/language.h"
#include "core/status_text.h"
#include "res/resource.h"
#include "tests/host/plugin_host.h"
#include "winkit/handles.h"

namespace {

using host::DebugCapture;

host::Plugin* gPlugin = nullptr;

class PluginEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        DebugCapture::Install();
        InitCommonControls();
        gPlugin = new host::Plugin(QDR_DRIVERUI_DLL);
    }
    void TearDown() override { delete gPlugin; }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new PluginEnvironment);

std::wstring Wide(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }
std::wstring Wide(const char16_t* s) { return Wide(std::u16string(s)); }

bool ChineseUi() { return common::IsChineseLanguage(GetUserDefaultLangID()); }

// Captured lines that begin with `prefix`: the debugger gets wide lines through the ANSI code
// page, so a name outside it is checked only as far as its first such character.
int CountStartingWith(const std::wstring& prefix) {
    int count = 0;
    for (const std::wstring& line : DebugCapture::Lines())
        if (line.compare(0, prefix.size(), prefix) == 0) ++count;
    return count;
}
bool PrcTemplate() { return GetUserDefaultLangID() == 0x0804; }

// Counts the PSM_CHANGED messages that pages send to their sheet.
class ChangeCounter {
public:
    ChangeCounter() {
        count_ = 0;
        hook_ = SetWindowsHookExW(WH_CALLWNDPROC, Hook, nullptr, GetCurrentThreadId());
    }
    ~ChangeCounter() { UnhookWindowsHookEx(hook_); }
    int Take() { return std::exchange(count_, 0); }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HC_ACTION && reinterpret_cast<CWPSTRUCT*>(lParam)->message == PSM_CHANGED) ++count_;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline int count_ = 0;
    HHOOK hook_;
};

constexpr const wchar_t* kPrinterName = L"QDR Test Printer";

// One object of the plug-in with the printer name of a CommonUIProp call.
class PagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gPlugin->loaded());
        ui = gPlugin->CreateUi();
        ASSERT_NE(ui, nullptr);
        // The printer name is process-wide and outlives objects: every test sets its own.
        RememberPrinter(kPrinterName);
        DebugCapture::Clear();
    }
    void TearDown() override {
        if (ui != nullptr) ui->Release();
    }
    void RememberPrinter(const std::wstring& name, DWORD mode = OEMCUIP_PRNPROP) {
        std::wstring copy = name;
        OEMCUIPPARAM param = {};
        param.cbSize = sizeof(param);
        param.pPrinterName = copy.data();
        ASSERT_EQ(ui->CommonUIProp(mode, &param), S_OK);
    }
    IPrintOemUI* ui = nullptr;
};

// ---------------- advanced settings page ----------------

class LabelPageTest : public PagesTest {
protected:
    // Adds and shows the page over `block`.
    HWND Open(const lpui::OemDevmode& block) {
        sheet.block = block;
        start = block;
        EXPECT_EQ(sheet.InitDocument(ui), S_OK);
        EXPECT_EQ(sheet.info.Result, 1u);  // the host's handle of the first page
        if (sheet.pages.size() != 1 || sheet.Show() == nullptr) return nullptr;
        return sheet.Page(0);
    }
    host::Sheet sheet{L"QDR Label 标签"};
    lpui::OemDevmode start{};
};

const lpui::OemDevmode kBlock = {24, lpui::kOemDevSignature, 1, 3, 0, 0, -2, 0, 1};

TEST_F(LabelPageTest, ShowsTheBlock) {
    HWND page = Open(kBlock);
    ASSERT_NE(page, nullptr);
    WCHAR tab[64] = L"";
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = tab;
    item.cchTextMax = ARRAYSIZE(tab);
    SendMessageW(PropSheet_GetTabControl(sheet.window()), TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_STREQ(tab, PrcTemplate() ? L"高级设置" : L"Advanced Settings");
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_RAD_SYS), BST_CHECKED);
    for (int id : {IDC_RAD_SERIAL, IDC_RAD_BLACK, IDC_RAD_GAP}) EXPECT_EQ(IsDlgButtonChecked(page, id), BST_UNCHECKED);
    const std::wstring printerSetting = PrcTemplate() ? L"跟随打印机" : L"Printer setting";
    for (int id : {IDC_COMBO_SPEED, IDC_COMBO_DENSITY}) {
        EXPECT_EQ(SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0), 0);
        EXPECT_EQ(host::ItemText(page, id), printerSetting);
    }
    EXPECT_EQ(SendDlgItemMessageW(page, IDC_COMBO_SPEED, CB_GETCOUNT, 0, 0), 6);
    EXPECT_EQ(SendDlgItemMessageW(page, IDC_COMBO_DENSITY, CB_GETCOUNT, 0, 0), 16);
    EXPECT_EQ(host::ItemText(page, IDC_EDIT_HOR), L"-2");
    EXPECT_EQ(host::ItemText(page, IDC_EDIT_VER), L"0");
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_ROTATE_90), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_ROTATE_0), BST_UNCHECKED);
    EXPECT_EQ(host::ItemText(page, IDC_RAD_GAP), PrcTemplate() ? L"间隙纸" : L"Gap");
    // Opening the page changes nothing, so Apply stays off.
    EXPECT_FALSE(sheet.ApplyEnabled());
    EXPECT_EQ(std::memcmp(&sheet.block, &kBlock, 24), 0);
    // The line names the sheet's own printer, not the one of the latest CommonUIProp call.
    EXPECT_EQ(CountStartingWith(L"UI:  pageclbk DlgLabelProc WM_INITDIALOG [QDR Label "), 1);
    EXPECT_EQ(CountStartingWith(L"UI:  pageclbk DlgLabelProc WM_INITDIALOG [QDR Test Printer]"), 0);
}

TEST_F(LabelPageTest, OutOfRangeValuesShownAsFarAsTheyGo) {
    lpui::OemDevmode block = kBlock;
    block.paperType = -1;
    block.speed = 6;
    block.density = 16;
    block.rotate = 9;
    HWND page = Open(block);
    ASSERT_NE(page, nullptr);
    for (int id : {IDC_RAD_SERIAL, IDC_RAD_BLACK, IDC_RAD_GAP, IDC_RAD_SYS})
        EXPECT_EQ(IsDlgButtonChecked(page, id), BST_UNCHECKED);
    EXPECT_EQ(SendDlgItemMessageW(page, IDC_COMBO_SPEED, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendDlgItemMessageW(page, IDC_COMBO_DENSITY, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_ROTATE_0), BST_CHECKED);
    EXPECT_EQ(sheet.block.rotate, 9);  // kept until the user picks a rotation
    host::Click(page, IDC_ROTATE_0);
    EXPECT_EQ(sheet.block.rotate, 0);
}

TEST_F(LabelPageTest, ClicksAndListsWriteTheBlockWhenTheyChangeIt) {
    RememberPrinter(L"QDR Label 标签", OEMCUIP_DOCPROP);
    HWND page = Open(kBlock);
    ASSERT_NE(page, nullptr);
    ChangeCounter changes;
    struct Step {
        int id;
        int16_t lpui::OemDevmode::*field;
        int16_t value;
        int changes;
    };
    const Step steps[] = {
        {IDC_RAD_GAP, &lpui::OemDevmode::paperType, 2, 1},    {IDC_RAD_GAP, &lpui::OemDevmode::paperType, 2, 0},
        {IDC_RAD_SERIAL, &lpui::OemDevmode::paperType, 0, 1}, {IDC_RAD_BLACK, &lpui::OemDevmode::paperType, 1, 1},
        {IDC_RAD_SYS, &lpui::OemDevmode::paperType, 3, 1},    {IDC_ROTATE_270, &lpui::OemDevmode::rotate, 3, 1},
        {IDC_ROTATE_180, &lpui::OemDevmode::rotate, 2, 1},    {IDC_ROTATE_180, &lpui::OemDevmode::rotate, 2, 0},
        {IDC_ROTATE_90, &lpui::OemDevmode::rotate, 1, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.id);
        host::Click(page, s.id);
        EXPECT_EQ(sheet.block.*(s.field), s.value);
        EXPECT_EQ(changes.Take(), s.changes);
        EXPECT_EQ(IsDlgButtonChecked(page, s.id), BST_CHECKED);
    }
    EXPECT_TRUE(sheet.ApplyEnabled());
    EXPECT_EQ(DebugCapture::Count(L"UI:  IOEMUI::IDC_RAD_GAP entry.[3]\r\n"), 1);
    EXPECT_EQ(DebugCapture::Count(L"UI:  IOEMUI::IDC_RAD_GAP entry.[2]\r\n"), 1);
    EXPECT_EQ(DebugCapture::Count(L"UI:  IOEMUI::IDC_ROTATE_90 entry.[2]\r\n"), 1);

    // Choosing "3" stores speed 3; choosing it again sends nothing.
    host::SelectListItem(page, IDC_COMBO_SPEED, 3);
    EXPECT_EQ(host::ItemText(page, IDC_COMBO_SPEED), L"3");
    EXPECT_EQ(sheet.block.speed, 3);
    EXPECT_EQ(changes.Take(), 1);
    host::SelectListItem(page, IDC_COMBO_SPEED, 3);
    EXPECT_EQ(changes.Take(), 0);
    host::SelectListItem(page, IDC_COMBO_DENSITY, 15);
    EXPECT_EQ(sheet.block.density, 15);
    EXPECT_EQ(changes.Take(), 1);
    // Wide debugger output reaches the host through the ANSI code page, which holds the
    // simplified characters of the name in code page 936 only.
    if (GetACP() == 936) {
        EXPECT_EQ(DebugCapture::Count(L"UI:  pageclbk DlgLabelProc WM_INITDIALOG [QDR Label 标签] entry.\r\n"), 1);
    }
}

TEST_F(LabelPageTest, TypingInTheOffsetEdits) {
    HWND page = Open(kBlock);
    ASSERT_NE(page, nullptr);
    ChangeCounter changes;
    struct Step {
        int id;
        const wchar_t* text;
        int16_t hor;
        int16_t ver;
    };
    const Step steps[] = {
        {IDC_EDIT_HOR, L"12mm", 12, 0},  // text that begins with a number stores the number
        {IDC_EDIT_HOR, L"", 12, 0},      // a cleared edit keeps the previous value
        {IDC_EDIT_VER, L"-7", 12, -7},
        {IDC_EDIT_VER, L"-", 12, 0},  // a minus sign alone is 0
        {IDC_EDIT_HOR, L"abc", 0, 0},
        {IDC_EDIT_HOR, L"70000", 4464, 0},  // kept to 16 bits
        {IDC_EDIT_VER, L"-32769", 4464, 32767},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text);
        host::TypeInto(page, s.id, s.text);
        EXPECT_EQ(host::ItemText(page, s.id), s.text);
        EXPECT_EQ(sheet.block.padHor, s.hor);
        EXPECT_EQ(sheet.block.padVer, s.ver);
    }
    EXPECT_GT(changes.Take(), 0);
    // Each change of a non-empty text is reported, also when the value stays the same.
    host::TypeInto(page, IDC_EDIT_HOR, L"5");
    changes.Take();
    host::TypeInto(page, IDC_EDIT_HOR, L"5");
    EXPECT_EQ(changes.Take(), 1);
    EXPECT_GE(DebugCapture::Count(L"UI:  IOEMUI::IDC_EDIT_VER entry.[-7]\r\n"), 1);
}

TEST_F(LabelPageTest, SpinArrowsMoveTheOffsetByOne) {
    HWND page = Open(kBlock);
    ASSERT_NE(page, nullptr);
    ChangeCounter changes;
    host::ClickSpin(page, IDC_SPIN_HOR, true);
    EXPECT_EQ(host::ItemText(page, IDC_EDIT_HOR), L"-1");
    EXPECT_EQ(sheet.block.padHor, -1);
    EXPECT_GT(changes.Take(), 0);
    host::ClickSpin(page, IDC_SPIN_VER, false);
    host::ClickSpin(page, IDC_SPIN_VER, false);
    EXPECT_EQ(host::ItemText(page, IDC_EDIT_VER), L"-2");
    EXPECT_EQ(sheet.block.padVer, -2);
    host::ClickSpin(page, IDC_SPIN_VER, true);
    EXPECT_EQ(sheet.block.padVer, -1);
    EXPECT_EQ(sheet.block.padHor, -1);
    EXPECT_EQ(CountStartingWith(L"UI:  pageclbk DlgLabelProc UDN_DELTAPOS [QDR Label "), 4);
}

TEST_F(LabelPageTest, CancelPutsTheBlockBack) {
    HWND page = Open(kBlock);
    ASSERT_NE(page, nullptr);
    host::SelectListItem(page, IDC_COMBO_DENSITY, 8);
    host::TypeInto(page, IDC_EDIT_VER, L"9");
    EXPECT_EQ(sheet.block.density, 8);
    sheet.Press(PSBTN_CANCEL);
    ASSERT_TRUE(sheet.Ended());
    sheet.Destroy();
    EXPECT_EQ(std::memcmp(&sheet.block, &kBlock, 24), 0);
    EXPECT_EQ(sheet.HeapBlocks(), 0);  // context and saved copy went back to the heap
}

TEST_F(LabelPageTest, OkKeepsTheChanges) {
    HWND page = Open(kBlock);
    ASSERT_NE(page, nullptr);
    host::Click(page, IDC_ROTATE_180);
    sheet.Press(PSBTN_OK);
    ASSERT_TRUE(sheet.Ended());
    sheet.Destroy();
    EXPECT_EQ(sheet.block.rotate, 2);
    EXPECT_EQ(sheet.HeapBlocks(), 0);
}

TEST_F(LabelPageTest, CancelAfterApplyPutsBackTheStateBeforeTheApply) {
    HWND page = Open(kBlock);
    ASSERT_NE(page, nullptr);
    host::Click(page, IDC_RAD_BLACK);
    sheet.Press(PSBTN_APPLYNOW);
    EXPECT_FALSE(sheet.Ended());
    EXPECT_EQ(sheet.block.paperType, 1);
    sheet.Press(PSBTN_CANCEL);
    sheet.Destroy();
    EXPECT_EQ(sheet.block.paperType, 3);
}

TEST_F(LabelPageTest, WithoutAPrivateBlockThePageEditsNothingAndClosesCleanly) {
    sheet.param.pOEMDM = nullptr;
    HWND page = Open(kBlock);
    ASSERT_NE(page, nullptr);
    for (int id : {IDC_RAD_SERIAL, IDC_RAD_BLACK, IDC_RAD_GAP, IDC_RAD_SYS, IDC_ROTATE_0, IDC_ROTATE_90})
        EXPECT_EQ(IsDlgButtonChecked(page, id), BST_UNCHECKED);
    host::Click(page, IDC_RAD_GAP);
    host::SelectListItem(page, IDC_COMBO_SPEED, 2);
    host::TypeInto(page, IDC_EDIT_HOR, L"5");
    host::ClickSpin(page, IDC_SPIN_VER, true);
    EXPECT_FALSE(sheet.ApplyEnabled());
    // Cancel: the release callback has no block to put back.
    sheet.Press(PSBTN_CANCEL);
    ASSERT_TRUE(sheet.Ended());
    sheet.Destroy();
    EXPECT_EQ(sheet.HeapBlocks(), 0);
    EXPECT_EQ(std::memcmp(&sheet.block, &kBlock, 24), 0);  // never handed to the page
}

TEST_F(PagesTest, NoPageWithoutItsContext) {
    for (bool document : {true, false}) {
        SCOPED_TRACE(document ? "document" : "device");
        // A heap too full for a context: no page is added and the result says why.
        host::Sheet sheet;
        HANDLE full = HeapCreate(0, 0x10000, 0x10000);
        ASSERT_NE(full, nullptr);
        std::vector<void*> blocks;
        for (void* p; (p = HeapAlloc(full, 0, 16)) != nullptr;) blocks.push_back(p);
        sheet.param.hOEMHeap = full;
        EXPECT_EQ(document ? sheet.InitDocument(ui) : sheet.InitDevice(ui), S_OK);
        EXPECT_EQ(static_cast<LONG_PTR>(sheet.info.Result), ERR_CPSUI_ALLOCMEM_FAILED);
        EXPECT_TRUE(sheet.pages.empty());
        HeapDestroy(full);
    }
}

TEST_F(LabelPageTest, RefusedPageReportsTheDriversResult) {
    sheet.refuseWith = -7;
    EXPECT_EQ(sheet.InitDocument(ui), S_OK);
    EXPECT_EQ(static_cast<LONG_PTR>(sheet.info.Result), -7);
}

// ---------------- printer driver directory ----------------

std::wstring DriverDir() {
    WCHAR dir[MAX_PATH] = L"";
    DWORD needed = 0;
    GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof(dir), &needed);
    return dir;
}

// Replaces a file of the driver directory for one test and puts the old one back.
class DriverFile {
public:
    explicit DriverFile(const wchar_t* name) : path_(DriverDir() + L"\\" + name) {
        std::ifstream in(path_.c_str(), std::ios::binary);
        if (in) saved_ = std::string(std::istreambuf_iterator<char>(in), {});
    }
    ~DriverFile() {
        if (saved_) Write(*saved_);
        else DeleteFileW(path_.c_str());
    }
    void Write(const std::string& bytes) const {
        std::ofstream out(path_.c_str(), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    void Remove() const { DeleteFileW(path_.c_str()); }
    bool Exists() const { return GetFileAttributesW(path_.c_str()) != INVALID_FILE_ATTRIBUTES; }
    uint64_t Size() const {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(path_.c_str(), GetFileExInfoStandard, &data)) return ~0ull;
        return (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    }

private:
    std::wstring path_;
    std::optional<std::string> saved_;
};

TEST_F(PagesTest, DefaultBlockFromConfigIni) {
    DriverFile config(L"config.ini");
    config.Write("[Paper]\r\nPad_hor=-3\r\nPad_ver=5\r\nRotate=2\r\n");
    OEMDMPARAM param = {};
    DEVMODEW publicDm = {};
    lpui::OemDevmode out = {};
    param.pPublicDMIn = &publicDm;
    param.pOEMDMOut = &out;
    EXPECT_EQ(ui->DevMode(OEMDM_DEFAULT, &param), S_OK);
    EXPECT_EQ(param.cbBufSize, 24u);
    const lpui::OemDevmode expected = {24, lpui::kOemDevSignature, 1, 3, 0, 0, -3, 5, 2};
    EXPECT_EQ(std::memcmp(&out, &expected, 24), 0);

    config.Write("[Paper]\r\nPad_hor=70000\r\n");
    EXPECT_EQ(ui->DevMode(OEMDM_DEFAULT, &param), S_OK);  // read afresh on every request
    EXPECT_EQ(out.padHor, 4464);
    EXPECT_EQ(out.rotate, 0);

    config.Remove();
    EXPECT_EQ(ui->DevMode(OEMDM_DEFAULT, &param), S_OK);
    EXPECT_EQ(out.padHor, 0);
}

// A 24-bit bitmap file of one colour.
std::string BitmapFile(int width, int height, COLORREF colour) {
    const int stride = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + stride * height;
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof(file));
    bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
    std::string row(stride, '\0');
    for (int x = 0; x < width; ++x) {
        row[x * 3] = static_cast<char>(GetBValue(colour));
        row[x * 3 + 1] = static_cast<char>(GetGValue(colour));
        row[x * 3 + 2] = static_cast<char>(GetRValue(colour));
    }
    for (int y = 0; y < height; ++y) bytes += row;
    return bytes;
}

std::string Utf16(const std::wstring& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

class DevicePagesTest : public PagesTest {
protected:
    explicit DevicePagesTest(const wchar_t* printer = kPrinterName) : sheet(printer) {}
    HWND Open(int index) {
        EXPECT_EQ(sheet.InitDevice(ui), S_OK);
        EXPECT_EQ(sheet.info.Result, 2u);  // the second page's handle
        if (sheet.pages.size() != 2 || sheet.Show(index) == nullptr) return nullptr;
        return sheet.Page(index);
    }
    host::Sheet sheet;
};

COLORREF PixelAt(HWND window, int x, int y) {
    HDC dc = GetDC(window);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return c;
}

TEST_F(DevicePagesTest, AboutPageShowsLogoFiles) {
    DriverFile text(L"logo.txt");
    DriverFile bitmap(L"logo.bmp");
    std::wstring long3000;
    for (int i = 0; i < 1500; ++i) long3000 += static_cast<wchar_t>(L'A' + i % 26);
    text.Write(Utf16(long3000));  // 3000 bytes
    bitmap.Write(BitmapFile(20, 12, RGB(255, 0, 0)));
    // Another sheet's CommonUIProp came last; the page still names the printer of its own.
    RememberPrinter(L"QDR Other Printer");
    HWND page = Open(1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(host::ItemText(page, IDC_ABOUT_TEXT), long3000.substr(0, 512));

    UpdateWindow(page);
    host::Pump();
    EXPECT_EQ(PixelAt(page, 50, 10), RGB(255, 0, 0));
    EXPECT_EQ(PixelAt(page, 69, 21), RGB(255, 0, 0));
    EXPECT_NE(PixelAt(page, 49, 10), RGB(255, 0, 0));
    EXPECT_NE(PixelAt(page, 70, 10), RGB(255, 0, 0));
    EXPECT_NE(PixelAt(page, 50, 22), RGB(255, 0, 0));

    // Every paint loads the picture again; the text was read once, at opening.
    bitmap.Write(BitmapFile(20, 12, RGB(0, 0, 255)));
    text.Write(Utf16(L"changed"));
    InvalidateRect(page, nullptr, TRUE);
    UpdateWindow(page);
    host::Pump();
    EXPECT_EQ(PixelAt(page, 55, 15), RGB(0, 0, 255));
    EXPECT_EQ(host::ItemText(page, IDC_ABOUT_TEXT), long3000.substr(0, 512));
    EXPECT_GE(DebugCapture::Count(L"UI:  pageclbk DlgAboutProc WM_PAINT [QDR Test Printer] entry.\r\n"), 2);
    EXPECT_EQ(DebugCapture::Count(L"UI:  pageclbk DlgAboutProc WM_INITDIALOG [QDR Test Printer] entry.\r\n"), 1);
}

// The pages run in their host's DPI context: showing them leaves the thread's DPI awareness (and
// so the process's default) as the host set it.
TEST_F(DevicePagesTest, PagesLeaveTheHostsDpiAwareness) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    using Context = void*;  // DPI_AWARENESS_CONTEXT
    const auto threadContext = reinterpret_cast<Context(WINAPI*)()>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetThreadDpiAwarenessContext")));
    const auto awareness = reinterpret_cast<int(WINAPI*)(Context)>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
    if (!threadContext || !awareness) GTEST_SKIP() << "no per-monitor DPI functions on this system";
    const int before = awareness(threadContext());
    ASSERT_NE(Open(0), nullptr);                        // the status page
    SendMessageW(sheet.window(), PSM_SETCURSEL, 1, 0);  // the About page
    host::Pump();
    EXPECT_NE(sheet.Page(1), nullptr);
    EXPECT_EQ(awareness(threadContext()), before);
}

TEST_F(DevicePagesTest, AboutPageOddTextAndMissingFiles) {
    DriverFile text(L"logo.txt");
    DriverFile bitmap(L"logo.bmp");
    text.Write(std::string("A\0B\0C", 5));  // the odd last byte is a character of its own
    bitmap.Write("not a bitmap");
    HWND page = Open(1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(host::ItemText(page, IDC_ABOUT_TEXT), L"ABC");
    UpdateWindow(page);
    sheet.Destroy();

    text.Remove();
    bitmap.Remove();
    host::Sheet again;
    EXPECT_EQ(again.InitDevice(ui), S_OK);
    ASSERT_NE(again.Show(1), nullptr);
    HWND second = again.Page(1);
    ASSERT_NE(second, nullptr);
    UpdateWindow(second);
    EXPECT_EQ(host::ItemText(second, IDC_ABOUT_TEXT), L"");
    EXPECT_TRUE(text.Exists());  // created empty where the directory may be written
    EXPECT_EQ(text.Size(), 0u);
}

// ---------------- status page ----------------

// A printer of Wine's spooler whose printer data stands in for the port monitor's answers.
class StatusPageTest : public DevicePagesTest {
protected:
    static constexpr const wchar_t* kDriver = L"QDR Status Test Driver";
    static constexpr const wchar_t* kPrinter = L"QDR Status Test";

    StatusPageTest() : DevicePagesTest(kPrinter) {}

    static void DeletePrinterNamed(const wchar_t* name) {
        PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        winkit::UniquePrinter printer;
        if (OpenPrinterW(const_cast<PWSTR>(name), printer.put(), &all)) DeletePrinter(printer.get());
    }

    // A new printer for every test: Wine's spooler cannot delete a printer's data values.
    static void AddTestPrinter() {
        WCHAR temp[MAX_PATH] = L"";
        GetTempPathW(MAX_PATH, temp);
        const std::wstring dummy = std::wstring(temp) + L"qdr_status_test.dll";
        std::ofstream(dummy.c_str()) << "x";
        DRIVER_INFO_3W driver = {};
        driver.cVersion = 3;
        driver.pName = const_cast<PWSTR>(kDriver);
        driver.pDriverPath = driver.pDataFile = driver.pConfigFile = const_cast<PWSTR>(dummy.c_str());
        ASSERT_TRUE(AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE*>(&driver), APD_COPY_ALL_FILES));
        DeleteFileW(dummy.c_str());
        PRINTER_INFO_2W info = {};
        info.pPrinterName = const_cast<PWSTR>(kPrinter);
        info.pPortName = const_cast<PWSTR>(L"FILE:");
        info.pDriverName = const_cast<PWSTR>(kDriver);
        info.pPrintProcessor = const_cast<PWSTR>(L"WinPrint");
        info.pDatatype = const_cast<PWSTR>(L"RAW");
        // A printer left by an interrupted run would keep its values.
        DeletePrinterNamed(kPrinter);
        winkit::UniquePrinter printer(AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info)));
        ASSERT_TRUE(printer) << GetLastError();
    }
    static void RemoveTestPrinter() {
        DeletePrinterNamed(kPrinter);
        DeletePrinterDriverW(nullptr, nullptr, const_cast<PWSTR>(kDriver));
        DeleteFileW((DriverDir() + L"\\3\\qdr_status_test.dll").c_str());
    }

    void SetUp() override {
        DevicePagesTest::SetUp();
        AddTestPrinter();
        RememberPrinter(kPrinter);
    }
    void TearDown() override {
        sheet.Destroy();
        RemoveTestPrinter();
        DevicePagesTest::TearDown();
    }

    // Sets a value: text, or `bytes` raw bytes of it (the page does not look at the type).
    void Set(const wchar_t* name, const wchar_t* text, DWORD bytes = 0) {
        const DWORD type = bytes == 0 ? REG_SZ : REG_BINARY;
        PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        winkit::UniquePrinter printer;
        ASSERT_TRUE(OpenPrinterW(const_cast<PWSTR>(kPrinter), printer.put(), &all));
        if (bytes == 0) bytes = static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t));
        ASSERT_EQ(SetPrinterDataW(printer.get(), const_cast<PWSTR>(name), type,
                                  reinterpret_cast<BYTE*>(const_cast<wchar_t*>(text)), bytes),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }
};

TEST_F(StatusPageTest, ButtonsShowTheAnswers) {
    HWND page = Open(0);
    ASSERT_NE(page, nullptr);
    const bool chinese = ChineseUi();
    struct Case {
        int button;
        const wchar_t* value;
        const wchar_t* answer;
    };
    const Case cases[] = {
        {IDC_BTN_RIBBON, L"QDR_B", L"120,880"}, {IDC_BTN_BATTERY, L"QDR_C", L"7.4"},
        {IDC_BTN_WIRELESS, L"QDR_D", L"1,0"},   {IDC_BTN_STATUS, L"QDR_E", L"16,48"},
        {IDC_BTN_STATUS, L"QDR_E", L"32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Set(c.value, c.answer);
        host::ModalScript script;
        host::Click(page, c.button);
        ASSERT_EQ(script.boxes().size(), 1u);
        const std::u16string answer(reinterpret_cast<const char16_t*>(c.answer));
        EXPECT_EQ(script.boxes()[0].text, Wide(lpui::StatusMessage(c.button, answer, chinese)));
        EXPECT_EQ(script.boxes()[0].title, Wide(lpui::StatusTitle(c.button, chinese)));
    }
    const std::wstring ribbon =
        chinese ? L"当前已使用色带长度为120mm, 未使用色带长度为880mm\r\n"
                : L"The length of the currently used ribbon is 120mm and the length of the unused ribbon is 880mm";
    Set(L"QDR_B", L"120,880");
    host::ModalScript script;
    host::Click(page, IDC_BTN_RIBBON);
    ASSERT_EQ(script.boxes().size(), 1u);
    EXPECT_EQ(script.boxes()[0].text, ribbon);
    EXPECT_GE(DebugCapture::Count(L"UI:  IOEMUI::GetPrintStatus2 ret=0, dwInput=1, dwNeed=16, szOutput=120,880\r\n"),
              1);
    EXPECT_EQ(DebugCapture::Count(L"UI:  pageclbk DlgStatusProc WM_INITDIALOG [QDR Status Test] entry.\r\n"), 1);
}

TEST_F(StatusPageTest, NothingShownWithoutAnAnswer) {
    HWND page = Open(0);
    ASSERT_NE(page, nullptr);
    host::ModalScript script;
    host::Click(page, IDC_BTN_BATTERY);  // no value
    host::Click(page, 1040);             // not a button of the page
    EXPECT_TRUE(script.boxes().empty());
}

TEST_F(StatusPageTest, EachSheetAsksItsOwnPrinter) {
    HWND page = Open(0);
    ASSERT_NE(page, nullptr);
    // A second sheet in the same process, of a printer the spooler does not know: the
    // driver's CommonUIProp for it comes after the first sheet's.
    const wchar_t* const missing = L"QDR No Such Printer";
    RememberPrinter(missing);
    host::Sheet other(missing);
    ASSERT_EQ(other.InitDevice(ui), S_OK);
    ASSERT_NE(other.Show(0), nullptr);
    HWND otherPage = other.Page(0);
    ASSERT_NE(otherPage, nullptr);
    Set(L"QDR_C", L"7.4");
    Set(L"QDR_A3", L"SN-0042");
    const bool chinese = ChineseUi();

    host::ModalScript script;
    host::Click(otherPage, IDC_BTN_BATTERY);  // no such printer: nothing to show
    EXPECT_TRUE(script.boxes().empty());
    host::Click(page, IDC_BTN_BATTERY);
    ASSERT_EQ(script.boxes().size(), 1u);
    EXPECT_EQ(script.boxes()[0].text, Wide(lpui::StatusMessage(IDC_BTN_BATTERY, u"7.4", chinese)));
    // The query dialog asks the printer of the page that opened it.
    script.OnDialog([](HWND dialog) {
        PostMessageW(GetDlgItem(dialog, IDC_COMBO_ITEM), CB_SETCURSEL, 3, 0);
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    host::Click(page, IDC_BTN_QUERY_ID);
    ASSERT_EQ(script.boxes().size(), 2u);
    EXPECT_EQ(script.boxes()[1].text, Wide(lpui::QueryResultText(true, u"SN-0042", chinese)));
    other.Destroy();
    EXPECT_EQ(other.HeapBlocks(), 0);
}

TEST_F(StatusPageTest, AnswerThatFillsTheBufferIsCutAtItsEnd) {
    HWND page = Open(0);
    ASSERT_NE(page, nullptr);
    // 64 characters without a terminator fill the 128 bytes the page offers.
    const std::wstring full(64, L'9');
    Set(L"QDR_C", full.c_str(), 128);
    host::ModalScript script;
    host::Click(page, IDC_BTN_BATTERY);
    ASSERT_EQ(script.boxes().size(), 1u);
    EXPECT_EQ(script.boxes()[0].text, (ChineseUi() ? L"当前打印机电压" : L"Current printer voltage") + full + L"V\r\n");
}

TEST_F(StatusPageTest, QueryDialogReadsTheChosenItem) {
    HWND page = Open(0);
    ASSERT_NE(page, nullptr);
    const bool chinese = ChineseUi();
    Set(L"QDR_A3", L"SN-0042");
    host::ModalScript script;
    std::vector<std::wstring> items;
    std::wstring caption;
    script.OnDialog([&](HWND dialog) {
        caption = host::WindowText(dialog);
        HWND list = GetDlgItem(dialog, IDC_COMBO_ITEM);
        for (int i = 0; i < SendMessageW(list, CB_GETCOUNT, 0, 0); ++i) {
            WCHAR text[64] = L"";
            SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            items.push_back(text);
        }
        // The fourth item, then the sixth (no answer), then close: the dialog stays open
        // between queries.
        PostMessageW(list, CB_SETCURSEL, 3, 0);
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        PostMessageW(list, CB_SETCURSEL, 5, 0);
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    host::Click(page, IDC_BTN_QUERY_ID);
    EXPECT_EQ(caption, L"查询设备");
    ASSERT_EQ(items.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(items[i], Wide(lpui::QueryItemText(i, chinese)));
    ASSERT_EQ(script.boxes().size(), 2u);
    EXPECT_EQ(script.boxes()[0].title, L"Result");
    EXPECT_EQ(script.boxes()[0].text, chinese
                                          ? L"查询结果成功，返回值为:SN-0042"
                                          : L"The result of the query was successful, and the return value is:SN-0042");
    EXPECT_EQ(script.boxes()[1].text, L"Query failure");
    EXPECT_EQ(DebugCapture::Count(L"UI:  IOEMUI::QueryIdProc ret:[3]\r\n"), 1);
    EXPECT_EQ(DebugCapture::Count(L"UI:  IOEMUI::QueryIdProc ret:[5]\r\n"), 1);
}

}  // namespace
