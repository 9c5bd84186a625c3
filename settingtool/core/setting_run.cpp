#include "setting_run.h"

#include <vector>

#include "ansi.h"
#include "command.h"

namespace qdr {

PrinterPort RunPort(int32_t portNumber, int32_t baudRate) {
    if (portNumber == 0) return PrinterPort{kPortUsb, 9600, 0};
    return PrinterPort{kPortCom, baudRate, portNumber};
}

bool SettingRun::Exchange(const SettingItem& item, uint32_t waitMs, std::u16string_view expected) {
    const Bytes message = BuildMessage(item);
    const auto length = static_cast<int32_t>(message.size());
    if (channel_.WriteChunked(message.data(), length, kWriteTimeoutMs, 0) != length) return false;
    if (waitMs > 0) sleep_(waitMs);

    uint8_t answer[kAnswerBufferBytes] = {};
    const int32_t received = channel_.Read(answer, kAnswerBufferBytes, kReadTimeoutMs);
    if (expected.empty()) return true;  // read and ignored
    if (received == 0) return true;     // no answer within the time-out counts as success
    std::u16string reply;
    if (received > 0) {
        reply = FromAnsiBytes(answer, static_cast<size_t>(received));
        const size_t nul = reply.find(u'\0');
        if (nul != std::u16string::npos) reply.resize(nul);
    }
    return reply.find(expected) != std::u16string::npos && reply.find(u"ERROR") == std::u16string::npos;
}

void SettingRun::Failed(std::u16string_view line) {
    sink_.Line(line);
    if (lineErrorShown_ || !(channel_.LineErrors() & (kLineFraming | kLineParity))) return;
    sink_.Line(kLineErrorLine);
    lineErrorShown_ = true;
}

bool SettingRun::Run(const SettingCatalog& items, int32_t portNumber, int32_t baudRate) {
    lineErrorShown_ = false;
    if (!channel_.Open(RunPort(portNumber, baudRate))) {
        sink_.Line(kNotConnectedLine);
        return false;
    }
    bool inSettingMode = false;
    bool allSucceeded = true;
    SettingCatalog deferred;
    for (const auto& [name, item] : items) {
        if (item.setmode == 0) {
            deferred.Put(name, item);
            continue;
        }
        if (!inSettingMode) {
            const SettingItem enter = runCatalog_.FindOrAdd(kEnterSettingModeItem);
            if (!Exchange(enter, kSettingModeWaitMs, u"")) {
                Failed(u"进入设置模式失败！");
                channel_.Close();
                return false;
            }
            sink_.Line(u"进入设置模式成功！");
            inSettingMode = true;
        }
        if (Exchange(item, kSettingModeWaitMs, u"OK")) {
            sink_.Line(name + u"成功！");
            sink_.ItemResult(name, true);
        } else {
            Failed(name + u"失败！");
            sink_.ItemResult(name, false);
            allSucceeded = false;
        }
    }
    if (inSettingMode) {
        const SettingItem exit = runCatalog_.FindOrAdd(kExitSettingModeItem);
        if (!Exchange(exit, 0, u"")) {
            Failed(u"退出设置模式失败！");
            channel_.Close();
            return false;
        }
        sink_.Line(u"退出设置模式成功！");
    }
    if (!allSucceeded) {
        channel_.Close();
        return false;
    }
    for (const auto& [name, item] : deferred) {
        if (!Exchange(item, 0, u"OK")) {
            Failed(name + u"失败！");
            sink_.ItemResult(name, false);
            channel_.Close();
            return false;
        }
        sink_.Line(name + u"成功！");
        sink_.ItemResult(name, true);
    }
    channel_.Close();
    return true;
}

}  // namespace qdr
