#include "app/station_link.h"

namespace qdr {

std::unique_ptr<StationLink> MakeStationLink(StationOptions) { return nullptr; }

}  // namespace qdr
