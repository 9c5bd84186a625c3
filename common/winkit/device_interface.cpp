#include "winkit/device_interface.h"

#include <cstddef>
#include <cwchar>
#include <memory>
#include <new>

namespace winkit {

InterfacePath ReadInterfacePath(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& iface, GetInterfaceDetailCall call,
                                std::wstring& path, SP_DEVINFO_DATA* device) {
    DWORD needed = 0;
    call(set, &iface, nullptr, 0, &needed, nullptr);
    if (needed < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) return InterfacePath::kFailed;
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[needed]());
    if (!block) return InterfacePath::kNoMemory;
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(block.get());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (device) {
        *device = SP_DEVINFO_DATA{};
        device->cbSize = sizeof(SP_DEVINFO_DATA);
    }
    if (!call(set, &iface, detail, needed, nullptr, device)) return InterfacePath::kFailed;
    const size_t room = (needed - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath)) / sizeof(wchar_t);
    path.assign(detail->DevicePath, wcsnlen(detail->DevicePath, room));
    return InterfacePath::kRead;
}

}  // namespace winkit
