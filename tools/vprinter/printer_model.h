// The virtual printer's behaviour, apart from any terminal: it takes one framed message,
// recognises the command from the setting catalogue, keeps setting mode and the printer's
// settings, and says what to answer.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ansi.h"
#include "core/catalog.h"

namespace vprinter {

struct Fault {
    enum Kind { kNone, kError, kSilent, kLate, kSplit, kHangup } kind = kNone;
    int delayMs = 0;  // late: before the answer; split: between its two halves
};
// "error", "silent", "late:MS", "split[:MS]", "hangup"; false when the text is none of them.
bool ParseFault(const std::string& text, Fault& fault);

struct Reaction {
    nlohmann::ordered_json log;  // one line for the message log
    std::string answer;          // empty: stay silent
    Fault fault;                 // how the answer goes out (late, split) or that the line drops
};

class PrinterModel {
public:
    PrinterModel(qdr::SettingCatalog catalog, std::unique_ptr<qdr::AnsiCodec> codec);

    Reaction Handle(const std::vector<uint8_t>& message);

    // Faults are keyed by item name ("进入设置模式" and "退出设置模式" included).
    void SetFault(const std::string& itemName, const Fault& fault) { faults_[itemName] = fault; }
    void ClearFaults() { faults_.clear(); }
    // Back to a printer just switched on: normal mode, no settings received, no faults.
    void Reset();

    bool InSettingMode() const { return settingMode_; }
    const nlohmann::json& Settings() const { return settings_; }

private:
    struct Command {
        std::string name;
        const qdr::SettingItem* item;
        std::vector<uint8_t> prefix;  // cmd bytes
        int fnByte = -1;              // for the shared 1D 28 4C commands: the function code
    };
    const Command* Match(const std::vector<uint8_t>& message) const;
    // The decoded value, or a string starting "!" that says why the payload is malformed.
    nlohmann::json Decode(const Command& c, const std::vector<uint8_t>& payload) const;
    std::string Text(const uint8_t* bytes, size_t count) const;

    qdr::SettingCatalog catalog_;
    std::unique_ptr<qdr::AnsiCodec> codec_;
    std::vector<Command> commands_;
    std::map<std::string, Fault> faults_;
    bool settingMode_ = false;
    nlohmann::json settings_ = nlohmann::json::object();
};

std::string Hex(const uint8_t* bytes, size_t count);

}  // namespace vprinter
