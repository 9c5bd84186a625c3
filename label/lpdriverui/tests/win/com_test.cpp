// The plug-in's COM object as the driver sees it, through the test host: exports, class
// factory, reference counts, GetInfo, the driver interface, CommonUIProp, the property-sheet
// reasons that add no page, the declined services, and the trace lines of all of them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/host/plugin_host.h"

namespace {

using host::DebugCapture;

host::Plugin* gPlugin = nullptr;
std::vector<std::wstring> gLoadLines;  // what the DLL wrote while it was loaded

class PluginEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        DebugCapture::Install();
        DebugCapture::Clear();
        gPlugin = new host::Plugin(QDR_DRIVERUI_DLL);
        gLoadLines = DebugCapture::Lines();
    }
    void TearDown() override { delete gPlugin; }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new PluginEnvironment);

class ComTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gPlugin->loaded());
        DebugCapture::Clear();
    }
    void TearDown() override { EXPECT_EQ(gPlugin->CanUnloadNow(), S_OK) << "an object outlived its test"; }

    // The captured lines without thread notifications: Wine starts helper threads of its own
    // in the process at any time.
    static std::vector<std::wstring> Lines() {
        std::vector<std::wstring> lines;
        for (std::wstring& line : DebugCapture::Lines())
            if (line != L"UI:  Thread attach.\r\n" && line != L"UI:  Thread detach.\r\n")
                lines.push_back(std::move(line));
        return lines;
    }
};

TEST_F(ComTest, ExportsExactlyTheTwoEntryPoints) {
    const auto* base = reinterpret_cast<const BYTE*>(gPlugin->module());
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    ASSERT_NE(dir.VirtualAddress, 0u);
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    std::vector<std::string> names;
    const auto* nameRvas = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        names.emplace_back(reinterpret_cast<const char*>(base + nameRvas[i]));
    EXPECT_EQ(exports->NumberOfFunctions, 2u);
    EXPECT_EQ(names, (std::vector<std::string>{"DllCanUnloadNow", "DllGetClassObject"}));
}

TEST_F(ComTest, ProcessAttachLines) {
    ASSERT_GE(gLoadLines.size(), 2u);
    EXPECT_EQ(gLoadLines[0], L"UI:  Process attach.\r\n");
    EXPECT_EQ(gLoadLines[1], L"UI dll process id is:" + std::to_wstring(GetCurrentProcessId()));
}

DWORD WINAPI DoNothing(LPVOID) { return 0; }

TEST_F(ComTest, ThreadNotificationsAreTraced) {
    HANDLE thread = CreateThread(nullptr, 0, DoNothing, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_GE(DebugCapture::Count(L"UI:  Thread attach.\r\n"), 1);
    EXPECT_GE(DebugCapture::Count(L"UI:  Thread detach.\r\n"), 1);
}

TEST_F(ComTest, UnknownClassCreatesNothing) {
    const GUID other = {0x12345678, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
    void* ppv = reinterpret_cast<void*>(1);
    EXPECT_EQ(gPlugin->GetClassObject(other, oemui::kIidIClassFactory, &ppv), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(Lines(), std::vector<std::wstring>{L"UI:  DllGetClassObject: Create class factory.\r\n"});
}

TEST_F(ComTest, FactoryInterfaces) {
    for (const GUID* iid : {&oemui::kIidIUnknown, &oemui::kIidIClassFactory}) {
        IUnknown* unknown = nullptr;
        ASSERT_EQ(gPlugin->GetClassObject(oemui::kClsidOemUi, *iid, reinterpret_cast<void**>(&unknown)), S_OK);
        ASSERT_NE(unknown, nullptr);
        EXPECT_EQ(unknown->AddRef(), 2u);  // the caller holds the only reference
        EXPECT_EQ(unknown->Release(), 1u);
        EXPECT_EQ(unknown->Release(), 0u);
    }
    // The factory answers nothing else, and a failed query leaves no factory behind.
    void* ppv = reinterpret_cast<void*>(1);
    EXPECT_EQ(gPlugin->GetClassObject(oemui::kClsidOemUi, oemui::kIidIPrintOemUI, &ppv), E_NOINTERFACE);
    EXPECT_EQ(ppv, nullptr);
    EXPECT_EQ(DebugCapture::Count(L"UI:  IOEMCF::Release entry.\r\n"), 7);
    EXPECT_EQ(DebugCapture::Count(L"UI:  IOEMCF::QueryInterface entry.\r\n"), 3);
}

TEST_F(ComTest, CreateInstanceRules) {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(gPlugin->GetClassObject(oemui::kClsidOemUi, oemui::kIidIClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    void* ppv = reinterpret_cast<void*>(1);
    host::DriverUi outer;
    EXPECT_EQ(factory->CreateInstance(&outer, oemui::kIidIPrintOemUI, &ppv), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(outer.queries(), 0);  // refused before anything is made

    DebugCapture::Clear();
    ppv = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(nullptr, oemui::kIidIClassFactory, &ppv), E_NOINTERFACE);
    EXPECT_EQ(ppv, nullptr);
    EXPECT_EQ(gPlugin->CanUnloadNow(), S_OK);  // the object was destroyed at once
    EXPECT_EQ(Lines(), (std::vector<std::wstring>{
                           L"UI:  IOEMCF::CreateInstance entry.\r\n", L"UI:  IOEMUI::QueryInterface entry.\r\n",
                           L"UI:  IOEMUI: No Interface. Return E_NOINTERFACE.\r\n", L"UI:  IOEMUI::Release entry.\r\n",
                           L"UI:  DllCanUnloadNow entry.\r\n"}));

    IPrintOemUI* ui = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, oemui::kIidIPrintOemUI, reinterpret_cast<void**>(&ui)), S_OK);
    factory->Release();
    EXPECT_EQ(gPlugin->CanUnloadNow(), S_FALSE);  // a live object keeps the DLL
    EXPECT_EQ(ui->AddRef(), 2u);                  // its count was 1
    IUnknown* unknown = nullptr;
    DebugCapture::Clear();
    ASSERT_EQ(ui->QueryInterface(oemui::kIidIUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown, static_cast<IUnknown*>(ui));
    EXPECT_EQ(Lines(), (std::vector<std::wstring>{L"UI:  IOEMUI::QueryInterface entry.\r\n",
                                                  L"UI:  IOEMUI: Return pointer to IUnknown.\r\n",
                                                  L"UI:  IOEMUI::AddRef entry.\r\n"}));
    EXPECT_EQ(unknown->Release(), 2u);
    EXPECT_EQ(ui->Release(), 1u);
    EXPECT_EQ(ui->Release(), 0u);
}

TEST_F(ComTest, NullOutPointerIsRefused) {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(gPlugin->GetClassObject(oemui::kClsidOemUi, oemui::kIidIClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    IPrintOemUI* ui = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, oemui::kIidIPrintOemUI, reinterpret_cast<void**>(&ui)), S_OK);
    const GUID other = {0x12345678, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
    // Interfaces that are served and one that is not: the answer is the same, and nothing is
    // made or kept.
    for (const GUID* iid : {&oemui::kIidIUnknown, &oemui::kIidIClassFactory, &oemui::kIidIPrintOemUI, &other}) {
        SCOPED_TRACE(testing::Message() << "interface " << std::hex << iid->Data1);
        EXPECT_EQ(gPlugin->GetClassObject(oemui::kClsidOemUi, *iid, nullptr), E_POINTER);
        EXPECT_EQ(factory->QueryInterface(*iid, nullptr), E_POINTER);
        EXPECT_EQ(factory->CreateInstance(nullptr, *iid, nullptr), E_POINTER);
        DebugCapture::Clear();
        EXPECT_EQ(ui->QueryInterface(*iid, nullptr), E_POINTER);
        EXPECT_EQ(Lines(), std::vector<std::wstring>{L"UI:  IOEMUI::QueryInterface entry.\r\n"});
    }
    EXPECT_EQ(factory->AddRef(), 2u);  // still only the reference taken above
    EXPECT_EQ(ui->AddRef(), 2u);
    factory->Release();
    factory->Release();
    ui->Release();
    ui->Release();
}

TEST_F(ComTest, LockServerKeepsTheDll) {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(gPlugin->GetClassObject(oemui::kClsidOemUi, oemui::kIidIClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    EXPECT_EQ(gPlugin->CanUnloadNow(), S_OK);  // a held factory does not keep the DLL
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory->Release();
    EXPECT_EQ(gPlugin->CanUnloadNow(), S_FALSE);  // a lock does, and outlives the factory
    ASSERT_EQ(gPlugin->GetClassObject(oemui::kClsidOemUi, oemui::kIidIClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(gPlugin->CanUnloadNow(), S_OK);
    factory->Release();
    EXPECT_EQ(DebugCapture::Count(L"UI:  IOEMCF::LockServer entry.\r\n"), 2);
}

class UiTest : public ComTest {
protected:
    void SetUp() override {
        ComTest::SetUp();
        ui = gPlugin->CreateUi();
        ASSERT_NE(ui, nullptr);
        DebugCapture::Clear();
    }
    void TearDown() override {
        if (ui != nullptr) {
            EXPECT_EQ(ui->Release(), 0u);
        }
        ComTest::TearDown();
    }
    IPrintOemUI* ui = nullptr;
};

TEST_F(UiTest, GetInfo) {
    struct Case {
        DWORD mode;
        DWORD bufferSize;
        bool nullBuffer;
        bool nullNeeded;
        HRESULT hr;
        DWORD lastError;
        DWORD needed;
        DWORD value;
        const wchar_t* line;  // after the entry line
    };
    const Case cases[] = {
        {OEMGI_GETSIGNATURE, 4, false, false, S_OK, 0, 4, 0x57504453, nullptr},
        {OEMGI_GETVERSION, 8, false, false, S_OK, 0, 4, 1, nullptr},
        {OEMGI_GETSIGNATURE, 3, false, false, E_FAIL, ERROR_INSUFFICIENT_BUFFER, 4, 0xEEEEEEEE,
         L"UI:  IOEMUI: GetInfo() exit insufficient buffer!\r\n"},
        {OEMGI_GETVERSION, 4, true, false, E_FAIL, ERROR_INSUFFICIENT_BUFFER, 4, 0xEEEEEEEE,
         L"UI:  IOEMUI: GetInfo() exit insufficient buffer!\r\n"},
        {OEMGI_GETINTERFACEVERSION, 4, false, false, E_FAIL, ERROR_INVALID_PARAMETER, 0xDDDD, 0xEEEEEEEE,
         L"UI:  IOEMUI: GetInfo() exit pcbNeeded is NULL! ERROR_INVALID_PARAMETER\r\n"},
        {7, 4, false, false, E_FAIL, ERROR_INVALID_PARAMETER, 0xDDDD, 0xEEEEEEEE,
         L"UI:  IOEMUI: GetInfo() exit pcbNeeded is NULL! ERROR_INVALID_PARAMETER\r\n"},
        {OEMGI_GETSIGNATURE, 4, false, true, E_FAIL, ERROR_INVALID_PARAMETER, 0xDDDD, 0xEEEEEEEE,
         L"UI:  IOEMUI: GetInfo() exit pcbNeeded is NULL! ERROR_INVALID_PARAMETER\r\n"},
        {OEMGI_GETPUBLISHERINFO, 256, false, false, E_FAIL, ERROR_NOT_SUPPORTED, 0, 0xEEEEEEEE,
         L"UI:  IOEMUI: GetInfo() exit mode not supported.\r\n"},
        {OEMGI_GETPUBLISHERINFO, 2, false, false, E_FAIL, ERROR_INSUFFICIENT_BUFFER, 4, 0xEEEEEEEE,
         L"UI:  IOEMUI: GetInfo() exit insufficient buffer!\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.bufferSize << " bytes");
        DebugCapture::Clear();
        DWORD buffer[64];
        std::fill(std::begin(buffer), std::end(buffer), 0xEEEEEEEE);
        DWORD needed = 0xDDDD;
        SetLastError(0);
        EXPECT_EQ(ui->GetInfo(c.mode, c.nullBuffer ? nullptr : buffer, c.bufferSize, c.nullNeeded ? nullptr : &needed),
                  c.hr);
        EXPECT_EQ(GetLastError(), c.lastError);
        EXPECT_EQ(needed, c.needed);
        EXPECT_EQ(buffer[0], c.value);
        std::vector<std::wstring> expected{L"UI:  IOEMUI::GetInfo(" + std::to_wstring(c.mode) + L") entry.\r\n"};
        if (c.line != nullptr) expected.push_back(c.line);
        EXPECT_EQ(Lines(), expected);
    }
}

TEST_F(UiTest, PublishDriverInterfaceKeepsTheFirst) {
    host::DriverUi first;
    host::DriverUi second;
    EXPECT_EQ(ui->PublishDriverInterface(&first), S_OK);
    EXPECT_EQ(first.queries(), 1);
    EXPECT_EQ(first.refs(), 1);
    EXPECT_EQ(ui->PublishDriverInterface(&second), S_OK);
    EXPECT_EQ(second.queries(), 0);
    EXPECT_EQ(DebugCapture::Count(L"UI:  IOEMUI::PublishDriverInterface entry.\r\n"), 2);
    // The interface is held for the object's life.
    EXPECT_EQ(ui->Release(), 0u);
    ui = nullptr;
    EXPECT_EQ(first.refs(), 0);
}

TEST_F(UiTest, PublishDriverInterfaceNotOffered) {
    host::DriverUi refusing(false);
    EXPECT_EQ(ui->PublishDriverInterface(&refusing), E_FAIL);
    EXPECT_EQ(refusing.queries(), 1);
    // Nothing was kept: a later driver is asked again.
    host::DriverUi offering;
    EXPECT_EQ(ui->PublishDriverInterface(&offering), S_OK);
    EXPECT_EQ(offering.queries(), 1);
    EXPECT_EQ(ui->Release(), 0u);
    ui = nullptr;
    EXPECT_EQ(offering.refs(), 0);
}

std::vector<OPTITEM> Items(std::initializer_list<BYTE> ids) {
    std::vector<OPTITEM> items;
    for (BYTE id : ids) {
        OPTITEM item = {};
        item.cbSize = sizeof(item);
        item.DMPubID = id;
        item.Flags = 0x100;  // a flag of the driver's that must survive
        items.push_back(item);
    }
    return items;
}

TEST_F(UiTest, CommonUIPropHidesDocumentOptions) {
    std::vector<OPTITEM> items = Items({1, 0, 9, 0});
    std::wstring name = L"QDR Label";
    OEMCUIPPARAM param = {};
    param.cbSize = sizeof(param);
    param.pPrinterName = name.data();
    param.pDrvOptItems = items.data();
    param.cDrvOptItems = static_cast<DWORD>(items.size());
    EXPECT_EQ(ui->CommonUIProp(OEMCUIP_DOCPROP, &param), S_OK);
    EXPECT_EQ(items[0].Flags, 0x100u);
    EXPECT_EQ(items[1].Flags, 0x100u | OPTIF_HIDE);
    EXPECT_EQ(items[2].Flags, 0x100u | OPTIF_HIDE);
    EXPECT_EQ(items[3].Flags, 0x100u);
    EXPECT_EQ(Lines(), std::vector<std::wstring>{L"UI:  IOEMUI::CommonUIProp entry. [QDR Label]\r\n"});

    // Every listed option is hidden; printer properties are left as they are.
    items = Items({3, 4, 9, 10, 11, 16, 17, 97, 2, 0});
    param.pDrvOptItems = items.data();
    param.cDrvOptItems = static_cast<DWORD>(items.size());
    EXPECT_EQ(ui->CommonUIProp(OEMCUIP_PRNPROP, &param), S_OK);
    for (const OPTITEM& item : items) EXPECT_EQ(item.Flags, 0x100u);
    EXPECT_EQ(ui->CommonUIProp(OEMCUIP_DOCPROP, &param), S_OK);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(items[i].Flags, 0x100u | OPTIF_HIDE) << i;
    EXPECT_EQ(items[8].Flags, 0x100u);
    EXPECT_EQ(items[9].Flags, 0x100u);

    param.pDrvOptItems = nullptr;
    EXPECT_EQ(ui->CommonUIProp(OEMCUIP_DOCPROP, &param), S_OK);
}

TEST_F(UiTest, CommonUIPropRefusals) {
    SetLastError(0);
    EXPECT_EQ(ui->CommonUIProp(OEMCUIP_DOCPROP, nullptr), E_FAIL);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    std::wstring name = L"P";
    OEMCUIPPARAM param = {};
    param.pPrinterName = name.data();
    SetLastError(0);
    EXPECT_EQ(ui->CommonUIProp(3, &param), E_FAIL);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(Lines(), (std::vector<std::wstring>{L"ERROR UI:  hrOEMCommonUIProp() ERROR_INVALID_PARAMETER.\r\n",
                                                  L"UI:  IOEMUI::CommonUIProp entry. [P]\r\n",
                                                  L"ERROR UI:  hrOEMCommonUIProp() ERROR_INVALID_PARAMETER.\r\n"}));
}

TEST_F(UiTest, LongPrinterNameTracedWhole) {
    // Longer than the 260-character trace buffer and than the remembered 1023 characters.
    std::wstring name(1500, L'n');
    OEMCUIPPARAM param = {};
    param.pPrinterName = name.data();
    EXPECT_EQ(ui->CommonUIProp(OEMCUIP_PRNPROP, &param), S_OK);
    EXPECT_EQ(Lines(), std::vector<std::wstring>{L"UI:  IOEMUI::CommonUIProp entry. [" + name + L"]\r\n"});
}

TEST_F(UiTest, DevModeThroughTheObject) {
    OEMDMPARAM param = {};
    param.cbSize = sizeof(param);
    lpui::OemDevmode in = {24, 0x11111111, 1, 1, 1, 1, 1, 1, 1};
    lpui::OemDevmode out = {24, lpui::kOemDevSignature, 1, 0, 0, 0, 0, 0, 0};
    DEVMODEW publicDm = {};
    param.pPublicDMIn = &publicDm;
    param.pOEMDMIn = &in;
    param.pOEMDMOut = &out;
    EXPECT_EQ(ui->DevMode(OEMDM_SIZE, &param), S_OK);
    EXPECT_EQ(param.cbBufSize, 24u);
    EXPECT_EQ(ui->DevMode(OEMDM_CONVERT, &param), S_OK);
    EXPECT_EQ(out.paperType, 3);
    EXPECT_EQ(DebugCapture::Count(L"Unknown DEVMODE signature, pOemDevIn ignored.\r\n"), 1);

    DebugCapture::Clear();
    SetLastError(0);
    EXPECT_EQ(ui->DevMode(5, &param), E_FAIL);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(ui->DevMode(OEMDM_SIZE, nullptr), E_FAIL);
    EXPECT_EQ(Lines(), (std::vector<std::wstring>{
                           L"UI:  IOEMUI::DevMode(5) entry.\r\n", L"ERROR: DevMode(), ERROR_INVALID_PARAMETER.\r\n",
                           L"UI:  IOEMUI::DevMode(1) entry.\r\n", L"ERROR: DevMode(), ERROR_INVALID_PARAMETER.\r\n"}));
}

TEST_F(UiTest, SheetReasonsThatAddNoPage) {
    for (bool document : {true, false}) {
        SCOPED_TRACE(document ? "document" : "device");
        auto call = [&](PPROPSHEETUI_INFO info, LPARAM lParam) {
            return document ? ui->DocumentPropertySheets(info, lParam) : ui->DevicePropertySheets(info, lParam);
        };
        host::Sheet sheet;
        for (WORD reason :
             {PROPSHEETUI_REASON_GET_INFO_HEADER, PROPSHEETUI_REASON_DESTROY, PROPSHEETUI_REASON_GET_ICON}) {
            sheet.info.Reason = reason;
            sheet.info.Result = 0;
            EXPECT_EQ(call(&sheet.info, 0), S_OK);
            EXPECT_EQ(sheet.info.Result, 1u);
        }
        SETRESULT_INFO result = {sizeof(SETRESULT_INFO), 0, nullptr, 42};
        sheet.info.Reason = PROPSHEETUI_REASON_SET_RESULT;
        EXPECT_EQ(call(&sheet.info, reinterpret_cast<LPARAM>(&result)), S_OK);
        EXPECT_EQ(sheet.info.Result, 42u);
        sheet.info.Reason = 5;  // before-init: answered without a value
        sheet.info.Result = 7;
        EXPECT_EQ(call(&sheet.info, 0), S_OK);
        EXPECT_EQ(sheet.info.Result, 7u);
        EXPECT_TRUE(sheet.pages.empty());

        sheet.info.Version = 0x0200;
        sheet.info.Reason = PROPSHEETUI_REASON_INIT;
        SetLastError(0);
        EXPECT_EQ(call(&sheet.info, 0), E_FAIL);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(sheet.info.Result, 7u);
        EXPECT_EQ(call(nullptr, 0), E_FAIL);
        EXPECT_TRUE(sheet.pages.empty());
    }
    EXPECT_EQ(DebugCapture::Count(L"ERROR UI:  hrOEMDocumentPropertySheets() ERROR_INVALID_PARAMETER.\r\n"), 2);
    EXPECT_EQ(DebugCapture::Count(L"ERROR UI:  hrOEMDevicePropertySheets() ERROR_INVALID_PARAMETER.\r\n"), 2);
    EXPECT_EQ(DebugCapture::Count(L"UI:  IOEMUI::hrOEMDocumentPropertySheets entry.\r\n"), 5);
}

TEST_F(UiTest, PagesReleasedUnshownGiveBackTheirMemory) {
    // A driver may close a sheet whose pages were never shown, and may give the document
    // sheet no private block.
    for (bool document : {true, false}) {
        for (bool withBlock : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << (document ? "document" : "device") << (withBlock ? "" : ", no private block"));
            host::Sheet sheet;
            if (!withBlock) sheet.param.pOEMDM = nullptr;
            const lpui::OemDevmode before = sheet.block;
            ASSERT_EQ(document ? sheet.InitDocument(ui) : sheet.InitDevice(ui), S_OK);
            EXPECT_EQ(sheet.pages.size(), document ? 1u : 2u);
            sheet.Destroy();
            EXPECT_EQ(sheet.HeapBlocks(), 0);
            EXPECT_EQ(std::memcmp(&sheet.block, &before, sizeof before), 0);
        }
    }
}

TEST_F(UiTest, DeclinedServicesBySlot) {
    // The driver calls the object by slot; each declined slot answers E_NOTIMPL whatever it is
    // given and writes its own line.
    using Fn4 = HRESULT(STDMETHODCALLTYPE*)(IPrintOemUI*, ULONG_PTR, ULONG_PTR, ULONG_PTR, ULONG_PTR);
    using Fn9 = HRESULT(STDMETHODCALLTYPE*)(IPrintOemUI*, ULONG_PTR, ULONG_PTR, ULONG_PTR, ULONG_PTR, ULONG_PTR,
                                            ULONG_PTR, ULONG_PTR, ULONG_PTR, ULONG_PTR);
    void** vtable = *reinterpret_cast<void***>(ui);
    const ULONG_PTR junk = 0xDEAD;
    EXPECT_EQ(reinterpret_cast<Fn4>(vtable[9])(ui, junk, junk, junk, junk), E_NOTIMPL);
    EXPECT_EQ(reinterpret_cast<Fn9>(vtable[10])(ui, junk, junk, junk, 7, junk, junk, junk, 9, junk), E_NOTIMPL);
    EXPECT_EQ(reinterpret_cast<Fn4>(vtable[11])(ui, junk, junk, junk, junk), E_NOTIMPL);
    EXPECT_EQ(reinterpret_cast<Fn4>(vtable[12])(ui, junk, junk, junk, junk), E_NOTIMPL);
    EXPECT_EQ(reinterpret_cast<Fn4>(vtable[13])(ui, 3, 2, junk, junk), E_NOTIMPL);
    EXPECT_EQ(reinterpret_cast<Fn9>(vtable[14])(ui, junk, junk, junk, junk, junk, junk, junk, junk, junk), E_NOTIMPL);
    EXPECT_EQ(reinterpret_cast<Fn4>(vtable[15])(ui, junk, junk, junk, junk), E_NOTIMPL);
    EXPECT_EQ(reinterpret_cast<Fn4>(vtable[16])(ui, junk, junk, junk, junk), E_NOTIMPL);
    EXPECT_EQ(Lines(), (std::vector<std::wstring>{
                           L"UI:  IOEMUI::DevQueryPrintEx entry.\r\n",
                           L"UI:  IOEMUI::DeviceCapabilities(7, 9) entry.\r\n",
                           L"UI:  IOEMUI::UpgradePrinter entry.\r\n",
                           L"UI:  IOEMUI::PrinterEvent entry.\r\n",
                           L"UI:  IOEMUI::DriverEvent(Event: 3, Level: 2) entry.\r\n",
                           L"UI:  IOEMUI::QueryColorProfile entry.\r\n",
                           L"UI:  IOEMUI::FontInstallerDlgProc entry.\r\n",
                           L"UI:  IOEMUI::UpdateExternalFonts entry.\r\n",
                       }));
    // And the served slots sit where the driver looks for them.
    using GetInfoFn = HRESULT(STDMETHODCALLTYPE*)(IPrintOemUI*, DWORD, PVOID, DWORD, PDWORD);
    DWORD value = 0;
    DWORD needed = 0;
    EXPECT_EQ(reinterpret_cast<GetInfoFn>(vtable[3])(ui, OEMGI_GETSIGNATURE, &value, 4, &needed), S_OK);
    EXPECT_EQ(value, 0x57504453u);
}

}  // namespace
