// A line's database in memory, with the SQL store's rules: one counter a line, leases taken
// from it, unit states that only rise, rows stored once by station, log and place. A test
// takes it away (down) and back, or makes it refuse, and reads what it holds.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "station/line_store.h"

namespace qdr::station::testing {

class FakeLine {
public:
    struct StoredUnit {
        std::u16string station;
        UnitState state;
        std::u16string profileSha256;
    };
    struct StoredLease {
        std::u16string station;
        int64_t first, last;
        int64_t ageSeconds = 0;
    };
    using RowKey = std::tuple<std::u16string, std::u16string, int64_t>;  // station, log, place

    std::mutex mutex;
    bool down = false;                        // every call is kUnreachable
    std::u16string refusal;                   // when set, every call is kRefused with it
    std::map<std::u16string, int64_t> lines;  // line, next number
    std::vector<StoredLease> leases;
    std::map<int64_t, StoredUnit> units;
    std::map<RowKey, LogRow> rows;
    std::map<std::u16string, int64_t> pending;  // station, rows pending at its last contact
    int leaseCalls = 0, storeCalls = 0, contacts = 0;
};

class FakeLineStore final : public LineStore {
public:
    explicit FakeLineStore(std::shared_ptr<FakeLine> line) : data_(std::move(line)) {}

    StoreStatus OpenLeases(const std::u16string&, const std::u16string& station, std::vector<Lease>& leases) override {
        std::lock_guard<std::mutex> lock(data_->mutex);
        if (StoreStatus s = Gate(); !s) return s;
        leases.clear();
        for (const auto& l : data_->leases) {
            if (l.station != station) continue;
            Lease lease{l.first, l.last, l.ageSeconds, {}};
            for (int64_t n = l.first; n <= l.last; ++n)
                if (data_->units.count(n)) lease.recorded.push_back(n);
            if (static_cast<int64_t>(lease.recorded.size()) < l.last - l.first + 1) leases.push_back(lease);
        }
        return StoreStatus::Ok();
    }
    StoreStatus TakeLease(const std::u16string& line, const std::u16string& station, int64_t size,
                          Lease& lease) override {
        std::lock_guard<std::mutex> lock(data_->mutex);
        if (StoreStatus s = Gate(); !s) return s;
        ++data_->leaseCalls;
        auto it = data_->lines.find(line);
        if (it == data_->lines.end()) return StoreStatus::Refused(u"no line " + line);
        lease = Lease{it->second, it->second + size - 1, 0, {}};
        it->second += size;
        data_->leases.push_back({station, lease.first, lease.last, 0});
        return StoreStatus::Ok();
    }
    StoreStatus StoredThrough(const std::u16string&, const std::u16string& station, const std::u16string& logId,
                              int64_t& place) override {
        std::lock_guard<std::mutex> lock(data_->mutex);
        if (StoreStatus s = Gate(); !s) return s;
        place = 0;
        for (const auto& [key, row] : data_->rows)
            if (std::get<0>(key) == station && std::get<1>(key) == logId) place = std::max(place, std::get<2>(key));
        return StoreStatus::Ok();
    }
    StoreStatus Store(const std::u16string& line, const std::u16string& station, const Upload& upload) override {
        std::lock_guard<std::mutex> lock(data_->mutex);
        if (StoreStatus s = Gate(); !s) return s;
        if (!data_->lines.count(line)) return StoreStatus::Refused(u"no line " + line);
        ++data_->storeCalls;
        if (upload.rows.empty() && upload.units.empty()) ++data_->contacts;
        for (const LogRow& row : upload.rows)
            data_->rows.emplace(FakeLine::RowKey{station, upload.logId, row.place}, row);
        for (const UnitUpdate& u : upload.units) {
            auto it = data_->units.find(u.unit);
            if (it == data_->units.end()) {
                data_->units[u.unit] = {station, u.state, u.profileSha256};
            } else if (it->second.station == station &&
                       static_cast<int>(it->second.state) < static_cast<int>(u.state)) {
                it->second.state = u.state;
                it->second.profileSha256 = u.profileSha256;
            }
        }
        data_->pending[station] = upload.rowsPendingAfter;
        return StoreStatus::Ok();
    }
    StoreStatus Init(const std::u16string& line, int64_t firstUnit, InitOutcome& outcome) override {
        std::lock_guard<std::mutex> lock(data_->mutex);
        if (StoreStatus s = Gate(); !s) return s;
        outcome = InitOutcome{false, 1, false, 0};
        if (line.empty()) return StoreStatus::Ok();
        outcome.lineAdded = data_->lines.emplace(line, firstUnit).second;
        outcome.nextUnit = data_->lines[line];
        return StoreStatus::Ok();
    }
    StoreStatus Report(const std::u16string& line, LineReport& report) override {
        std::lock_guard<std::mutex> lock(data_->mutex);
        if (StoreStatus s = Gate(); !s) return s;
        if (!data_->lines.count(line)) return StoreStatus::Refused(u"no line " + line);
        report = LineReport{line, data_->lines[line], {}};
        std::map<std::u16string, StationReport> stations;
        for (const auto& l : data_->leases) {
            StationReport& s = stations[l.station];
            ++s.leases;
            s.leased += l.last - l.first + 1;
            for (int64_t n = l.first; n <= l.last; ++n)
                if (!data_->units.count(n)) ++(l.ageSeconds >= 24 * 3600 ? s.expired : s.held);
        }
        for (const auto& [n, u] : data_->units) {
            StationReport& s = stations[u.station];
            switch (u.state) {
                case UnitState::kVoid:
                    ++s.voided;
                    break;
                case UnitState::kRunning:
                    ++s.running;
                    break;
                case UnitState::kOk:
                    ++s.ok;
                    break;
                case UnitState::kFailed:
                    ++s.failed;
                    break;
                case UnitState::kInterrupted:
                    ++s.interrupted;
                    break;
            }
        }
        for (const auto& [key, row] : data_->rows) ++stations[std::get<0>(key)].rows;
        for (auto& [name, s] : stations) {
            s.station = name;
            s.rowsPending = data_->pending[name];
            report.stations.push_back(s);
        }
        return StoreStatus::Ok();
    }
    StoreStatus Export(const std::u16string& line,
                       const std::function<void(const std::u16string& station, const LogRow& row)>& each) override {
        std::lock_guard<std::mutex> lock(data_->mutex);
        if (StoreStatus s = Gate(); !s) return s;
        if (!data_->lines.count(line)) return StoreStatus::Refused(u"no line " + line);
        std::vector<std::pair<std::u16string, LogRow>> sorted;
        for (const auto& [key, row] : data_->rows) sorted.emplace_back(std::get<0>(key), row);
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.second.unit < b.second.unit; });
        for (const auto& [station, row] : sorted) each(station, row);
        return StoreStatus::Ok();
    }

private:
    StoreStatus Gate() {
        if (data_->down) return StoreStatus::Unreachable(u"connection refused");
        if (!data_->refusal.empty()) return StoreStatus::Refused(data_->refusal);
        return StoreStatus::Ok();
    }

    std::shared_ptr<FakeLine> data_;
};

}  // namespace qdr::station::testing
