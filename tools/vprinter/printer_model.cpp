#include "printer_model.h"

#include <algorithm>

#include "core/hex_text.h"
#include "core/panel_model.h"
#include "core/text.h"

namespace vprinter {
namespace {

using nlohmann::json;

std::string U8(const std::u16string& s) { return qdr::Utf16ToUtf8(s); }

// The catalogue's names of the serial-parameter codes, by bit field.
json DecodeSerialByte(uint8_t b) {
    static const char* const kBaud[] = {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
    return json{{"波特率", kBaud[b & 7]},
                {"握手协议", (b & 0x08) ? "RTS/CTS" : "XON/XOFF"},
                {"字符长度", (b & 0x10) ? "8位" : "7位"},
                {"校验", (b & 0x20) ? "无" : "有"},
                {"校验方式", (b & 0x40) ? "奇校验" : "偶校验"},
                {"错误处理方式", (b & 0x80) ? "打印“？”" : "忽略"}};
}

}  // namespace

std::string Hex(const uint8_t* bytes, size_t count) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(count * 3);
    for (size_t i = 0; i < count; ++i) {
        if (i) out += ' ';
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

bool ParseFault(const std::string& text, Fault& fault) {
    const size_t colon = text.find(':');
    const std::string kind = text.substr(0, colon);
    const int ms = colon == std::string::npos ? -1 : std::atoi(text.c_str() + colon + 1);
    fault = Fault{};
    if (kind == "error") fault.kind = Fault::kError;
    else if (kind == "silent") fault.kind = Fault::kSilent;
    else if (kind == "hangup") fault.kind = Fault::kHangup;
    else if (kind == "late" && ms >= 0) fault = {Fault::kLate, ms};
    else if (kind == "split") fault = {Fault::kSplit, ms >= 0 ? ms : 300};
    else if (kind == "none" || kind == "ok") fault.kind = Fault::kNone;
    else return false;
    return true;
}

PrinterModel::PrinterModel(qdr::SettingCatalog catalog, std::unique_ptr<qdr::AnsiCodec> codec)
    : catalog_(std::move(catalog)), codec_(std::move(codec)) {
    for (const auto& [name, item] : catalog_) {
        std::u16string cmd;
        for (char16_t c : item.cmd)
            if (c != u' ') cmd.push_back(c);
        Command c{U8(name), &item, qdr::HexTextToBytes(cmd), -1};
        if (item.type >= qdr::SetLogo && item.type <= qdr::RibbonLength) {
            const qdr::Bytes fn = qdr::HexTextToBytes(item.fn);
            if (!fn.empty()) c.fnByte = fn[0];
        }
        if (!c.prefix.empty()) commands_.push_back(std::move(c));
    }
}

void PrinterModel::Reset() {
    faults_.clear();
    settingMode_ = false;
    settings_ = json::object();
}

const PrinterModel::Command* PrinterModel::Match(const std::vector<uint8_t>& m) const {
    const Command* best = nullptr;
    for (const Command& c : commands_) {
        if (m.size() < c.prefix.size() || !std::equal(c.prefix.begin(), c.prefix.end(), m.begin())) continue;
        // The logo, NFC and ribbon commands share their prefix: pL pH, then the function code.
        if (c.fnByte >= 0 && (m.size() <= c.prefix.size() + 2 || m[c.prefix.size() + 2] != c.fnByte)) continue;
        // Bare commands are the whole message.
        if (c.item->type == qdr::BareCommand && m.size() != c.prefix.size()) continue;
        if (!best || c.prefix.size() > best->prefix.size() || (c.fnByte >= 0 && best->fnByte < 0)) best = &c;
    }
    return best;
}

std::string PrinterModel::Text(const uint8_t* bytes, size_t count) const { return U8(codec_->FromAnsi(bytes, count)); }

json PrinterModel::Decode(const Command& c, const std::vector<uint8_t>& p) const {
    const qdr::SettingItem& item = *c.item;
    switch (item.type) {
        case qdr::BareCommand:
        case qdr::ClearLogo:
            return nullptr;
        case qdr::Choice: {
            for (const qdr::ChoiceList& list : qdr::BuildChoiceLists(item))
                for (const qdr::ChoiceOption& o : list.options)
                    if (qdr::HexTextToBytes(o.cmd) == p) return U8(o.name);
            return "!unknown option " + Hex(p.data(), p.size());
        }
        case qdr::Number:
            return Text(p.data(), p.size());
        case qdr::Text:
            if (p.empty() || p[0] != p.size() - 1) return "!length byte does not match the text";
            return Text(p.data() + 1, p.size() - 1);
        case qdr::SerialParams:
            if (p.size() != 1) return "!expected one byte";
            return DecodeSerialByte(p[0]);
        case qdr::DownloadBitmap: {
            if (p.size() < 5) return "!header cut short";
            const size_t stride = p[1] + 256u * p[2], rows = p[3] + 256u * p[4];
            if (p.size() - 5 != stride * rows) return "!raster size does not match the header";
            std::string slot = Hex(p.data(), 1);
            for (const qdr::ChoiceList& list : qdr::BuildChoiceLists(item))
                for (const qdr::ChoiceOption& o : list.options)
                    if (qdr::HexTextToBytes(o.cmd) == std::vector<uint8_t>{p[0]}) slot = U8(o.name);
            return json{{"slot", slot}, {"stride", stride}, {"rows", rows}, {"rasterBytes", p.size() - 5}};
        }
        case qdr::SetLogo:
        case qdr::NfcPassword:
        case qdr::RibbonLength: {
            if (p.size() < 4) return "!header cut short";
            const size_t n = p[0] + 256u * p[1];
            if (p.size() - 2 != n) return "!length prefix does not match";
            const uint8_t* rest = p.data() + 4;  // after pL pH fn m
            const size_t restSize = p.size() - 4;
            if (item.type == qdr::SetLogo) {
                if (restSize < 2) return "!header cut short";
                const size_t stride = rest[0], rows = rest[1];
                if (restSize - 2 != stride * rows) return "!raster size does not match the header";
                return json{{"stride", stride}, {"rows", rows}, {"rasterBytes", restSize - 2}};
            }
            if (item.type == qdr::NfcPassword) return Text(rest, restSize);
            if (restSize != 4) return "!expected four bytes";
            return (uint32_t{rest[0]} << 24) | (uint32_t{rest[1]} << 16) | (uint32_t{rest[2]} << 8) | rest[3];
        }
        default:
            return Hex(p.data(), p.size());
    }
}

Reaction PrinterModel::Handle(const std::vector<uint8_t>& message) {
    Reaction r;
    r.log["mode"] = settingMode_ ? "setting" : "normal";
    const Command* c = Match(message);
    r.log["command"] = c ? json(c->name) : json(nullptr);
    r.log["bytes"] = message.size();
    if (!c) {
        r.log["payload"] = Hex(message.data(), message.size());
        r.answer = "ERROR";
        r.log["answer"] = r.answer;
        return r;
    }
    const std::vector<uint8_t> payload(message.begin() + static_cast<long>(c->prefix.size()), message.end());
    r.log["payload"] = Hex(payload.data(), payload.size());
    json value = Decode(*c, payload);
    r.log["value"] = value;

    auto fault = faults_.find(c->name);
    if (fault != faults_.end()) r.fault = fault->second;

    const bool malformed = value.is_string() && value.get<std::string>().rfind('!', 0) == 0;
    const std::u16string name = qdr::Utf8ToUtf16(c->name);
    if (r.fault.kind == Fault::kError || malformed) {
        r.answer = "ERROR";
    } else if (name == qdr::kEnterSettingModeItem) {
        settingMode_ = true;
        r.answer = "OK";
    } else if (name == qdr::kExitSettingModeItem) {
        settingMode_ = false;
        r.answer = "OK";
    } else if (c->item->setmode != 0 && !settingMode_) {
        r.answer = "ERROR";  // a setting-mode command outside setting mode
    } else {
        r.answer = "OK";
        if (c->item->type != qdr::BareCommand) settings_[c->name] = value;
    }
    if (r.fault.kind == Fault::kSilent || r.fault.kind == Fault::kHangup) r.answer.clear();
    r.log["answer"] = r.answer.empty() ? json(nullptr) : json(r.answer);
    if (r.fault.kind != Fault::kNone) {
        static const char* const kNames[] = {"none", "error", "silent", "late", "split", "hangup"};
        r.log["fault"] = kNames[r.fault.kind];
    }
    return r;
}

}  // namespace vprinter
