#include "core/oem_devmode.h"

#include <algorithm>
#include <cstring>

#include "core/wtoi.h"

namespace lpui {

namespace {

int16_t ReadLow16(DevmodeEnv& env, std::u16string_view key) {
    // A value outside the 16-bit range keeps its low 16 bits.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(common::WToI(env.ReadPaperValue(key)))));
}

void WriteHeader(OemDevmode* out) {
    out->dwSize = kOemDevSize;
    out->dwSignature = kOemDevSignature;
    out->dwVersion = kOemDevVersion;
}

}  // namespace

uint32_t FillDefaultOemDev(const void* publicDm, OemDevmode* out, DevmodeEnv& env) {
    if (publicDm == nullptr || out == nullptr) {
        env.Trace(kTraceError, u"ERROR: fill_default_oemdev(), ERROR_INVALID_PARAMETER.\r\n");
        return 0;
    }
    WriteHeader(out);
    out->padHor = ReadLow16(env, u"Pad_hor");
    out->padVer = ReadLow16(env, u"Pad_ver");
    out->rotate = ReadLow16(env, u"Rotate");
    out->paperType = 3;
    out->speed = 0;
    out->density = 0;
    return kOemDevSize;
}

uint32_t ConvertDevmode(const void* publicDm, const OemDevmode* in, OemDevmode* out, DevmodeEnv& env) {
    if (publicDm == nullptr || in == nullptr || out == nullptr) {
        env.Trace(kTraceError, u"ERROR: convert_devmode(), ERROR_INVALID_PARAMETER.\r\n");
        return 0;
    }
    // The output carries the plug-in's header already (the driver asks for a default block
    // first), so a matching signature marks an input of this plug-in.
    if (in->dwSignature != out->dwSignature) {
        env.TraceNarrow(kTraceWarning, "Unknown DEVMODE signature, pOemDevIn ignored.\r\n");
        return FillDefaultOemDev(publicDm, out, env);
    }
    // Read before the defaults are written: the driver may pass the same block twice.
    const uint32_t taken = std::min(kOemDevSize, in->dwSize);
    OemDevmode input{};
    std::memcpy(&input, in, taken);
    FillDefaultOemDev(publicDm, out, env);
    std::memcpy(out, &input, taken);
    out->dwSize = kOemDevSize;
    out->dwVersion = kOemDevVersion;
    return taken;
}

bool HandleDevMode(uint32_t mode, DevmodeRequest* request, DevmodeEnv& env) {
    if (request == nullptr || mode < kOemDmSize || mode > kOemDmMerge) {
        env.Trace(kTraceError, u"ERROR: DevMode(), ERROR_INVALID_PARAMETER.\r\n");
        return false;
    }
    switch (mode) {
    case kOemDmSize:
        request->cbBufSize = kOemDevSize;
        break;
    case kOemDmDefault:
        request->cbBufSize = FillDefaultOemDev(request->publicDmIn, request->oemOut, env);
        break;
    case kOemDmConvert:
        request->cbBufSize = ConvertDevmode(request->publicDmIn, request->oemIn, request->oemOut, env);
        break;
    case kOemDmMerge:
        ConvertDevmode(request->publicDmIn, request->oemIn, request->oemOut, env);
        if (request->oemOut != nullptr) WriteHeader(request->oemOut);
        break;
    }
    return true;
}

}  // namespace lpui
