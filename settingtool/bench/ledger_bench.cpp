// The line's database from a station, through odbc32 against a local PostgreSQL server
// (tools/postgres/with-postgres.sh gives its connection string in QDR_PG_ODBC): the time of one
// lease (one transaction on the line's counter) and the rows an upload stores a second, in the
// uploads of 200 rows a station makes.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/wall_clock.h"
#include "core/text.h"
#include "station/sql_line_store.h"
#include "win/odbc_session.h"
#include "winkit/wide.h"

int wmain() {
    const wchar_t* connection = _wgetenv(L"QDR_PG_ODBC");
    if (!connection) {
        std::fprintf(stderr, "run under tools/postgres/with-postgres.sh\n");
        return 2;
    }
    qdr::OdbcSession session(winkit::U16(connection));
    qdr::station::SqlLineStore store(session);
    qdr::station::InitOutcome outcome;
    qdr::station::StoreStatus status = store.Init(u"bench", 1, outcome);
    if (!status) {
        std::fprintf(stderr, "ledger init: %s\n", qdr::Utf16ToUtf8(status.message).c_str());
        return 1;
    }

    // Leases: the first one connects and prepares; the rest are what a station pays.
    constexpr int kLeases = 200;
    std::vector<double> ms;
    for (int i = 0; i <= kLeases; ++i) {
        qdr::station::Lease lease;
        const double t0 = qdr::bench::NowSeconds();
        status = store.TakeLease(u"bench", u"S1", 20, lease);
        const double t1 = qdr::bench::NowSeconds();
        if (!status) {
            std::fprintf(stderr, "lease: %s\n", qdr::Utf16ToUtf8(status.message).c_str());
            return 1;
        }
        if (i > 0) ms.push_back((t1 - t0) * 1000);
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double m : ms) sum += m;
    std::printf("lease round trip: median %.2f ms, mean %.2f ms, best %.2f ms, worst %.2f ms (%d leases of 20)\n",
                ms[ms.size() / 2], sum / static_cast<double>(ms.size()), ms.front(), ms.back(), kLeases);

    // Uploads: a unit's rows as a station writes them, 200 rows to an upload, each with its
    // unit's state.
    constexpr int kUploads = 25, kRows = 200;
    int64_t place = 0;
    const double t0 = qdr::bench::NowSeconds();
    for (int u = 0; u < kUploads; ++u) {
        qdr::station::Upload upload;
        upload.logId = u"bench-log";
        upload.programVersion = u"1.0.0.9";
        for (int r = 0; r < kRows; ++r) {
            ++place;
            const int64_t unit = place / 6 + 1;
            upload.rows.push_back(qdr::station::LogRow{place, u"2026-05-01T14:03:07+08:00", unit, u"COM1",
                                                       r % 6 == 0 ? u"" : u"设置蓝牙名称", u"Shop-0001",
                                                       r % 6 == 0 ? u"started" : u"ok"});
            if (r % 6 == 0)
                upload.units.push_back(
                    qdr::station::UnitUpdate{unit, qdr::station::UnitState::kOk, u"sha", u"1.0.0.9"});
        }
        status = store.Store(u"bench", u"S1", upload);
        if (!status) {
            std::fprintf(stderr, "upload: %s\n", qdr::Utf16ToUtf8(status.message).c_str());
            return 1;
        }
    }
    const double seconds = qdr::bench::NowSeconds() - t0;
    std::printf("upload: %d rows in %.2f s, %.0f rows/s (uploads of %d rows, one transaction each)\n", kUploads * kRows,
                seconds, kUploads * kRows / seconds, kRows);
    return 0;
}
